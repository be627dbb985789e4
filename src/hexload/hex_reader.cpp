#include "hexload/hex_reader.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

namespace kvn {
namespace {

// The longest valid record has 521 characters. A longer line is taken in reads of this many
// characters; its rest then arrives as a piece of its own and is rejected.
constexpr std::size_t kMaxLineRead = 999;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file's characters, taken from a buffer filled by whole blocks: through the stream one at a
// time, every character would take the stream's lock.
class CharReader {
 public:
  explicit CharReader(std::FILE* file) : file_(file) {}

  int Get() {
    if (at_ == end_) {
      at_ = 0;
      end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      if (end_ == 0) return EOF;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  // Gives back the character the last Get returned.
  void Unget() { --at_; }
  bool Failed() const { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
  std::array<char, 16 * 1024> buffer_{};
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

// Reads at most kMaxLineRead characters of the next line, its LF included. A CR LF line end counts
// as LF, as a text-mode read delivers it. False at the end of the file or on a read error.
bool ReadLine(CharReader& file, std::string& line) {
  line.clear();
  while (line.size() < kMaxLineRead) {
    int c = file.Get();
    if (c == EOF) break;
    if (c == '\r') {
      const int next = file.Get();
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        file.Unget();
      }
    }
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty() && !file.Failed();
}

// Takes the byte pairs of a record one after the other and keeps the record's 8-bit sum.
class BytePairs {
 public:
  explicit BytePairs(std::string_view text) : rest_(text) {}

  // False when the next two characters are not both hexadecimal digits.
  bool Next(std::uint8_t& value) {
    if (rest_.size() < 2) return false;
    const char* pairEnd = rest_.data() + 2;
    const auto [end, error] = std::from_chars(rest_.data(), pairEnd, value, 16);
    if (error != std::errc{} || end != pairEnd) return false;
    rest_.remove_prefix(2);
    sum_ += value;
    return true;
  }

  std::uint8_t sum() const { return sum_; }

 private:
  std::string_view rest_;
  std::uint8_t sum_ = 0;
};

constexpr std::uint8_t kData = 0x00;
constexpr std::uint8_t kEnd = 0x01;
constexpr std::uint8_t kExtendedSegment = 0x02;
constexpr std::uint8_t kStartSegment = 0x03;
constexpr std::uint8_t kExtendedLinear = 0x04;
constexpr std::uint8_t kStartLinear = 0x05;

struct Outcome {
  HexFault fault = HexFault::None;
  bool end = false;
  unsigned value = 0;
};

// The data pairs and the checksum of a record whose head has been read; the sum of a whole
// record is 0.
HexFault ReadBody(BytePairs& pairs, std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!pairs.Next(data[i])) return HexFault::BadDigits;
  }
  std::uint8_t checksum = 0;
  if (!pairs.Next(checksum)) return HexFault::BadDigits;
  return pairs.sum() == 0 ? HexFault::None : HexFault::BadChecksum;
}

// Only :00000001FF ends a file (lower-case ff too).
Outcome EndRecord(std::uint8_t count, std::size_t address, BytePairs& pairs) {
  std::uint8_t checksum = 0;
  if (count != 0 || address != 0) return {HexFault::BadEndRecord};
  if (!pairs.Next(checksum)) return {HexFault::BadDigits};
  if (checksum != 0xFF) return {HexFault::BadEndRecord};
  return {HexFault::None, true};
}

// Address records that leave the image as it is: a zero extended base keeps the data at their
// 16-bit addresses, and a start address is no data at all.
Outcome AddressRecord(std::uint8_t count, std::size_t address, std::uint8_t type, BytePairs& pairs) {
  const bool isBase = type == kExtendedSegment || type == kExtendedLinear;
  if (count != (isBase ? 2 : 4) || address != 0) return {HexFault::BadAddressRecord};
  std::uint8_t value[4] = {};
  if (const HexFault fault = ReadBody(pairs, value, count); fault != HexFault::None) return {fault};
  const unsigned base = unsigned{value[0]} << 8 | value[1];
  if (isBase && base != 0) return {HexFault::NonZeroBase, false, base};
  return {};
}

Outcome DataRecord(std::uint8_t count, std::size_t address, BytePairs& pairs, FlashImage& image,
                   HexCoverage* written) {
  // Without a base a file covers 0x0000..0xFFFF; bytes beyond it are refused rather than written
  // outside the image.
  if (address + count > image.size()) return {HexFault::PastImageEnd};
  if (const HexFault fault = ReadBody(pairs, image.data() + address, count); fault != HexFault::None) {
    return {fault};
  }
  if (written != nullptr) {
    for (std::size_t i = address; i < address + count; ++i) written->set(i);
  }
  return {};
}

Outcome StoreRecord(std::string_view line, FlashImage& image, HexCoverage* written) {
  if (line.empty() || line.front() != ':') return {HexFault::NoColon};
  BytePairs pairs(line.substr(1));
  std::uint8_t count = 0;
  std::uint8_t addressHigh = 0;
  std::uint8_t addressLow = 0;
  std::uint8_t type = 0;
  if (!pairs.Next(count) || !pairs.Next(addressHigh) || !pairs.Next(addressLow) || !pairs.Next(type)) {
    return {HexFault::BadDigits};
  }
  const std::size_t address = std::size_t{addressHigh} << 8 | addressLow;
  switch (type) {
    case kData: return DataRecord(count, address, pairs, image, written);
    case kEnd: return EndRecord(count, address, pairs);
    case kExtendedSegment:
    case kStartSegment:
    case kExtendedLinear:
    case kStartLinear: return AddressRecord(count, address, type, pairs);
    default: return {HexFault::UnsupportedType, false, type};
  }
}

}  // namespace

HexReadResult ParseHexFile(const std::string& path, FlashImage& flashImage, HexCoverage* written) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) return {HexFault::CannotOpen};
  flashImage.fill(0xFF);
  if (written != nullptr) written->reset();
  CharReader reader(file.get());
  std::string line;
  line.reserve(kMaxLineRead);
  int lineNumber = 0;
  bool lineEnded = true;  // the piece read last ended its line
  while (ReadLine(reader, line)) {
    if (!lineEnded) return {HexFault::LineTooLong, lineNumber};
    ++lineNumber;
    lineEnded = line.back() == '\n';
    const Outcome outcome = StoreRecord(line, flashImage, written);
    if (outcome.fault != HexFault::None) return {outcome.fault, lineNumber, outcome.value};
    if (outcome.end) return {};
  }
  return {HexFault::NoEndRecord};
}

}  // namespace kvn
