// ParseHexFile on arbitrary bytes. Beyond the sanitizers it checks that a parse does not depend on
// what the image held before, and that an accepted file really carried an end record.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fuzz/scratch_file.h"
#include "hexload/hex_reader.h"

namespace {

// The only end record the reader takes; the digits of its checksum may be in either case.
bool HoldsEndRecord(std::string_view text) {
  constexpr std::string_view kEnd = ":00000001ff";
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return std::search(text.begin(), text.end(), kEnd.begin(), kEnd.end(),
                     [&](char a, char b) { return lower(a) == b; }) != text.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kvn::fuzz::ScratchFile file;
  static const auto first = std::make_unique<kvn::FlashImage>();
  static const auto second = std::make_unique<kvn::FlashImage>();
  file.Write(data, size);

  first->fill(0x00);
  second->fill(0x5A);
  const bool accepted = kvn::ParseHexFile(file.path(), *first).accepted();
  if (kvn::ParseHexFile(file.path(), *second).accepted() != accepted) std::abort();
  if (!accepted) return 0;

  if (*first != *second) std::abort();  // an image byte survived from before the parse
  if (!HoldsEndRecord({reinterpret_cast<const char*>(data), size})) std::abort();
  // Every data byte takes two hexadecimal digits of the input.
  const auto written = std::count_if(first->begin(), first->end(), [](std::uint8_t b) { return b != 0xFF; });
  if (static_cast<std::size_t>(written) * 2 > size) std::abort();
  return 0;
}
