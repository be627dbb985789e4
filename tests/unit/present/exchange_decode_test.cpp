// The language-free view of an exchange: hex, the decoded request, the CRC of a spoilt answer.
#include "present/exchange_decode.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/frames.h"

namespace kvn {
namespace {

// Copies the frames into the record's fixed arrays and sets the lengths; the frames must fit those
// arrays.
ExchangeRecord WithFrames(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& answer) {
  ExchangeRecord record;
  std::copy(request.begin(), request.end(), record.request.begin());
  record.requestLength = static_cast<std::uint16_t>(request.size());
  std::copy(answer.begin(), answer.end(), record.answer.begin());
  record.answerLength = static_cast<std::uint16_t>(answer.size());
  return record;
}

// Each byte is two upper-case digits, separated by single spaces with none at the end. RequestHex
// and AnswerHex read only requestLength and answerLength bytes.
TEST(ExchangeDecodeTest, HexHasTwoUpperCaseDigitsAByteAndStopsAtTheLength) {
  EXPECT_EQ(HexBytes(nullptr, 0), "");
  const std::uint8_t bytes[] = {0x70, 0x0A, 0xFF, 0x00};
  EXPECT_EQ(HexBytes(bytes, 4), "70 0A FF 00");
  const ExchangeRecord record = WithFrames({0x70, 0x03}, {0x70});
  EXPECT_EQ(RequestHex(record), "70 03") << "the zeros behind the frame are not shown";
  EXPECT_EQ(AnswerHex(record), "70");
}

// Each frame from BuildRequest must decode to the same address, function, first register and
// count, including register 0xFFFF.
TEST(ExchangeDecodeTest, DecodesReadsAndWritesFromTheFrameTheEngineBuilds) {
  struct Case {
    std::uint8_t function;
    std::uint16_t firstRegister;
    std::uint16_t count;
  };
  for (const Case c : {Case{kReadHolding, 0x0000, 0x39}, Case{kWriteMultiple, 0x8048, 1}, Case{kReadHolding, 0xFFFF, 0x7D}}) {
    std::uint8_t frame[kFrameSize] = {};
    const std::size_t n = BuildRequest(frame, 0x70, c.function, c.firstRegister, c.count);
    const std::optional<DecodedRequest> decoded = DecodeRequest(frame, n);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->address, 0x70);
    EXPECT_EQ(decoded->function, c.function);
    EXPECT_EQ(decoded->firstRegister, c.firstRegister);
    EXPECT_EQ(decoded->count, c.count);
  }
  // Five bytes are shorter than a whole request, so nothing is decoded.
  const std::uint8_t cut[] = {0x70, 0x03, 0x00, 0x00, 0x00};
  EXPECT_FALSE(DecodeRequest(cut, sizeof cut));
}

// The CRC travels low byte first; XOR-ing only the high byte with 0x5A makes the received value
// right ^ 0x5A00.
TEST(ExchangeDecodeTest, ASpoiltAnswerShowsTheCrcItShouldHaveCarried) {
  std::vector<std::uint8_t> answer = {0x70, 0x03, 0x02, 0x12, 0x34};
  const std::uint16_t right = Crc16(answer.data(), answer.size());
  answer.push_back(static_cast<std::uint8_t>(right & 0xFF));
  answer.push_back(static_cast<std::uint8_t>((right >> 8) ^ 0x5A));
  ExchangeRecord record = WithFrames({}, answer);
  record.verdict = ExchangeVerdict::Crc;
  const std::optional<CrcMismatch> mismatch = AnswerCrcMismatch(record);
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(mismatch->expected, right);
  EXPECT_EQ(mismatch->received, right ^ 0x5A00);

  // The same bytes give no mismatch once the verdict is not Crc.
  record.verdict = ExchangeVerdict::Short;
  EXPECT_FALSE(AnswerCrcMismatch(record)) << "only an answer judged for its CRC has one to show";
}

}  // namespace
}  // namespace kvn
