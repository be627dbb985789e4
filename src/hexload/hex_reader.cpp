#include "hexload/hex_reader.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

namespace kvn {
namespace {

// The longest valid record has 521 characters. A longer line is taken in reads of this many
// characters; its rest then arrives as a line of its own and is rejected.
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

// Takes the byte pairs of a record one after the other.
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
    return true;
  }

 private:
  std::string_view rest_;
};

enum class Record { Data, End, Rejected };

// Only :00000001FF ends a file; every other non-data record rejects it.
Record EndRecord(std::uint8_t count, std::size_t address, std::uint8_t type, BytePairs& pairs) {
  std::uint8_t checksum = 0;
  const bool isEnd = count == 0 && address == 0 && type == 0x01 && pairs.Next(checksum) &&
                     checksum == 0xFF;
  return isEnd ? Record::End : Record::Rejected;
}

Record StoreRecord(std::string_view line, FlashImage& image) {
  if (line.empty() || line.front() != ':') return Record::Rejected;
  BytePairs pairs(line.substr(1));
  std::uint8_t count = 0;
  std::uint8_t addressHigh = 0;
  std::uint8_t addressLow = 0;
  std::uint8_t type = 0;
  if (!pairs.Next(count) || !pairs.Next(addressHigh) || !pairs.Next(addressLow) ||
      !pairs.Next(type)) {
    return Record::Rejected;
  }
  const std::size_t address = std::size_t{addressHigh} << 8 | addressLow;
  if (type != 0x00) return EndRecord(count, address, type, pairs);

  // Without extended addressing a file covers 0x0000..0xFFFF; bytes beyond it are refused rather
  // than written outside the image.
  if (address + count > image.size()) return Record::Rejected;
  std::uint8_t sum = count + addressHigh + addressLow;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t data = 0;
    if (!pairs.Next(data)) return Record::Rejected;
    image[address + i] = data;
    sum += data;
  }
  std::uint8_t checksum = 0;
  if (!pairs.Next(checksum)) return Record::Rejected;
  sum += checksum;
  return sum == 0 ? Record::Data : Record::Rejected;
}

}  // namespace

bool ParseHexFile(const std::string& path, FlashImage& flashImage) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  flashImage.fill(0xFF);
  CharReader reader(file.get());
  std::string line;
  line.reserve(kMaxLineRead);
  while (ReadLine(reader, line)) {
    switch (StoreRecord(line, flashImage)) {
      case Record::Data:
        break;
      case Record::End:
        return true;
      case Record::Rejected:
        return false;
    }
  }
  return false;
}

}  // namespace kvn
