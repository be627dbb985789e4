#include "app/hex_to_word.h"

namespace kvn {
namespace {

// The digit's value, or -1 for any other character.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::uint16_t HexToWord(std::string_view text) {
  std::uint16_t value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) break;
    value = static_cast<std::uint16_t>(value << 4 | digit);
  }
  return value;
}

}  // namespace kvn
