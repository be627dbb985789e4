// Capture files: the pcap header and the packets of an exchange, byte for byte, and a file that
// cannot be written.
#include "app/capture_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kvn {
namespace {

// Little-endian: bytes D4 C3 B2 A1 at `at` give 0xA1B2C3D4.
std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Wall time 1'700'000'000'999'500 us is second 1'700'000'000 plus 999'500 us; an empty answer gets
// responseMicros -1, marking an exchange with no answer.
ExchangeRecord Exchange(std::vector<std::uint8_t> request, std::vector<std::uint8_t> answer) {
  ExchangeRecord record;
  std::copy(request.begin(), request.end(), record.request.begin());
  record.requestLength = static_cast<std::uint16_t>(request.size());
  std::copy(answer.begin(), answer.end(), record.answer.begin());
  record.answerLength = static_cast<std::uint16_t>(answer.size());
  record.wallMicros = 1'700'000'000'999'500;
  record.sentMicros = 4'200;
  record.responseMicros = answer.empty() ? -1 : 10'000;
  return record;
}

// Bytes 8..15 of the header are not checked here.
TEST(CaptureFileTest, HeaderSaysMicrosecondPcapOnUserLinkType147) {
  const std::string header = CaptureFileHeader();
  ASSERT_EQ(header.size(), 24u);
  EXPECT_EQ(Little32(header, 0), 0xA1B2C3D4u);
  EXPECT_EQ(Little32(header, 4), 0x00040002u) << "version 2.4";
  EXPECT_EQ(Little32(header, 16), 65535u);
  EXPECT_EQ(Little32(header, 20), 147u);
}

// Each packet is a 16-byte record header (seconds, microseconds, captured length, original length)
// followed by its data: 16+3 for the request, 16+2 for the answer.
TEST(CaptureFileTest, AnExchangeIsTheRequestThenWhatCameAtTheTimeItsLastByteCame) {
  const std::string packets = CapturePackets(Exchange({0x70, 0x03, 0x01}, {0x70, 0x83}));
  ASSERT_EQ(packets.size(), 16u + 3 + 16 + 2);
  // The request is stamped at the wall time alone, without sentMicros.
  EXPECT_EQ(Little32(packets, 0), 1'700'000'000u);
  EXPECT_EQ(Little32(packets, 4), 999'500u);
  EXPECT_EQ(Little32(packets, 8), 3u);
  EXPECT_EQ(Little32(packets, 12), 3u);
  EXPECT_EQ(packets.substr(16, 3), std::string("\x70\x03\x01", 3));
  // 999 500 + 4 200 + 10 000 us: into the next second.
  EXPECT_EQ(Little32(packets, 19), 1'700'000'001u);
  // 999'500 + 4'200 + 10'000 = 1'013'700 us, which leaves 13'700 us past the carried second.
  EXPECT_EQ(Little32(packets, 23), 13'700u);
  EXPECT_EQ(Little32(packets, 27), 2u);
  // Offset 35 is 16 + 3 + 16, the start of the answer's data.
  EXPECT_EQ(packets.substr(35), std::string("\x70\x83", 2));

  // With no answer only the request's packet is written: 16 + 2 bytes.
  EXPECT_EQ(CapturePackets(Exchange({0x70, 0x10}, {})).size(), 16u + 2) << "a silent exchange is its request";
}

TEST(CaptureFileTest, TheFileHoldsTheHeaderAndEveryExchangeAndAnUnwritablePlaceIsReported) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "kvn_capture_test.pcap";
  CaptureFile capture;
  ASSERT_TRUE(capture.Open(path.string())) << capture.error();
  const ExchangeRecord first = Exchange({0x70, 0x03}, {0x70});
  const ExchangeRecord second = Exchange({0x70, 0x10}, {});
  EXPECT_TRUE(capture.Add(first));
  EXPECT_TRUE(capture.Add(second));
  EXPECT_TRUE(capture.Close());
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);  // closed before the removal, which Windows refuses otherwise
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Header first, then each exchange's packets in the order they were added.
  EXPECT_EQ(bytes, CaptureFileHeader() + CapturePackets(first) + CapturePackets(second));
  std::filesystem::remove(path);

  CaptureFile nowhere;
  // Opening inside a folder that does not exist fails, the error text names the path, and Add
  // afterwards returns false.
  EXPECT_FALSE(nowhere.Open((std::filesystem::temp_directory_path() / "no such folder" / "x.pcap").string()));
  EXPECT_NE(nowhere.error().find("no such folder"), std::string::npos);
  EXPECT_FALSE(nowhere.Add(first));
}

}  // namespace
}  // namespace kvn
