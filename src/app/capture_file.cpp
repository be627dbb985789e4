/*
 * Writes exchanges as a classic pcap file: a global header with microsecond stamps and
 * kCaptureLinkType, then a request packet and, when there is an answer, an answer packet.
 * CaptureFile writes the header on Open, flushes after each Put and keeps the first error, after
 * which it writes nothing more.
 */
#include "app/capture_file.h"

#include <algorithm>

namespace kvn {
namespace {

constexpr std::uint32_t kPcapMagic = 0xA1B2C3D4;  // microsecond time stamps
constexpr std::uint32_t kSnapLength = 65535;

void PutLittle(std::string& out, std::uint64_t value, int bytes) {
  // Least significant byte first: 0xA1B2C3D4 in 4 bytes gives D4 C3 B2 A1.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutPacket(std::string& out, std::int64_t wallMicros, const std::uint8_t* data, std::size_t n) {
  // A negative wall time is clamped to 0, since the stamp fields are unsigned.
  const std::int64_t micros = std::max<std::int64_t>(0, wallMicros);
  PutLittle(out, static_cast<std::uint64_t>(micros / 1'000'000), 4);
  PutLittle(out, static_cast<std::uint64_t>(micros % 1'000'000), 4);
  PutLittle(out, n, 4);  // captured
  PutLittle(out, n, 4);  // on the wire
  out.append(reinterpret_cast<const char*>(data), n);
}

}  // namespace

std::string CaptureFileHeader() {
  std::string header;
  PutLittle(header, kPcapMagic, 4);
  PutLittle(header, 2, 2);  // version 2.4
  PutLittle(header, 4, 2);
  PutLittle(header, 0, 4);  // time zone: UTC
  PutLittle(header, 0, 4);  // accuracy
  PutLittle(header, kSnapLength, 4);
  PutLittle(header, kCaptureLinkType, 4);
  return header;
}

std::string CapturePackets(const ExchangeRecord& record) {
  std::string packets;
  // Lengths are capped at the stored bytes, so no packet reads past its buffer.
  const std::size_t requestLength = std::min<std::size_t>(record.requestLength, record.request.size());
  const std::size_t answerLength = std::min<std::size_t>(record.answerLength, record.answer.size());
  PutPacket(packets, record.wallMicros, record.request.data(), requestLength);
  if (answerLength > 0) {
    // Stamp example: 1,000,000 + 800 sent + 12,000 response gives 1.0128 s; a negative response
    // time counts as 0.
    const std::int64_t answered = record.wallMicros + record.sentMicros + std::max<std::int64_t>(0, record.responseMicros);
    PutPacket(packets, answered, record.answer.data(), answerLength);
  }
  return packets;
}

bool CaptureFile::Open(const std::string& path) {
  path_ = path;
  file_.open(path, std::ios::binary | std::ios::trunc);
  if (!file_) {
    error_ = "cannot create " + path;
    return false;
  }
  return Put(CaptureFileHeader());
}

bool CaptureFile::Add(const ExchangeRecord& record) { return Put(CapturePackets(record)); }

bool CaptureFile::Close() {
  // A file that was never opened reports only an earlier error.
  if (!file_.is_open()) return error_.empty();
  file_.close();
  if (file_.fail() && error_.empty()) error_ = "cannot write " + path_;
  return error_.empty();
}

bool CaptureFile::Put(const std::string& bytes) {
  if (!error_.empty()) return false;
  file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file_.flush();
  if (!file_) error_ = "cannot write " + path_;
  return error_.empty();
}

}  // namespace kvn
