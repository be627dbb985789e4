/*
 * Tests the Modbus RTU framing helpers: the CRC-16, building read and write requests in a caller's
 * buffer, checking and judging a slave's answer, telling an echo of the request from a real
 * answer, and reversing the byte order of word, dword and float fields. Answers are built by hand
 * with their CRC appended low byte first. Each answer is copied into a zeroed kFrameSize buffer.
 * The received and expected lengths are passed separately, as a port would pass them.
 */
#include "link/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kvn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the first n bytes of a raw frame buffer into a vector so whole frames compare in one
// EXPECT_EQ.
Bytes Frame(std::size_t n, const std::uint8_t* frame) { return Bytes(frame, frame + n); }

// The CRC travels low byte first, so the low half of the returned value is the first CRC byte on
// the wire.
TEST(Crc16, TableStepMatchesThePublishedExample) {
  const std::uint8_t request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
  const std::uint16_t crc = Crc16(request, sizeof request);
  EXPECT_EQ(crc & 0xFF, 0xC5);
  EXPECT_EQ(crc >> 8, 0xCD);
  EXPECT_EQ(Crc16Update(0x0000, 0x01), 0xC0C1);  // table entry 1
}

// 58 registers is 0x3A in the count field, so a read request is always 8 bytes: address, function,
// start, count and the two CRC bytes.
TEST(BuildRequest, ReadOfTheStatusBlockAtTheDefaultAddress) {
  std::uint8_t frame[kFrameSize] = {};
  ASSERT_EQ(BuildRequest(frame, 0x70, kReadHolding, 0x0000, 58), 8u);
  EXPECT_EQ(Frame(8, frame), (Bytes{0x70, 0x03, 0x00, 0x00, 0x00, 0x3A, 0xCF, 0x38}));
}

// The buffer is filled with 0xAA so any byte BuildRequest wrote outside the frame shows up. Bytes
// 7 and 8 are the register data the caller has placed, and BuildRequest keeps it. BuildRequest
// writes the byte count 2 at index 6 and the CRC at 9 and 10.
TEST(BuildRequest, OneRegisterWriteWrapsTheDataPlacedByTheCaller) {
  std::uint8_t frame[kFrameSize];
  std::memset(frame, 0xAA, sizeof frame);
  frame[7] = 0x00;
  frame[8] = 0x00;
  ASSERT_EQ(BuildRequest(frame, 0x70, kWriteMultiple, 0x100B, 1), 11u);
  EXPECT_EQ(Frame(11, frame), (Bytes{0x70, 0x10, 0x10, 0x0B, 0x00, 0x01, 0x02, 0x00, 0x00, 0xDE, 0xB8}));
  EXPECT_EQ(frame[11], 0xAA) << "nothing is written behind the CRC";
}

// A write frame is 7 header bytes, 2 data bytes per register and 2 CRC bytes. For 65 registers
// that is 9 + 130 = 139 with byte count 130, and for 13 registers it is 9 + 26 = 35.
TEST(BuildRequest, BlockWriteLengthIsNinePlusTwicTheCount) {
  std::uint8_t frame[kFrameSize] = {};
  EXPECT_EQ(BuildRequest(frame, 0x70, kWriteMultiple, 0x8000, 65), 139u);
  EXPECT_EQ(frame[6], 130);
  EXPECT_EQ(BuildRequest(frame, 0x70, kWriteMultiple, 0x0100, 13), 35u);
}

// A valid 8-byte write response from 0x70, built by hand.
Bytes WriteResponse() {
  // A write answer repeats the request's address, function, start register and count, and then
  // carries its own CRC.
  Bytes r = {0x70, 0x10, 0x10, 0x0B, 0x00, 0x01};
  const std::uint16_t crc = Crc16(r.data(), r.size());
  r.push_back(crc & 0xFF);
  r.push_back(crc >> 8);
  return r;
}

// Each case changes one byte or one length of a good answer, and any single change must make
// CheckResponse refuse it. Answers with fewer than 3 expected bytes, fewer received than expected,
// another address, bit 7 set in the function, or either CRC byte altered all fail.
TEST(CheckResponse, JudgesInTheOrderOfItsTests) {
  const Bytes good = WriteResponse();
  EXPECT_TRUE(CheckResponse(good.data(), 0x70, 8, 8));

  struct Case {
    const char* what;
    std::size_t byte;
    std::uint8_t value;
    std::size_t received;
    std::size_t expected;
  };
  const Case cases[] = {
      {"expected below 3", 0, 0x70, 8, 2},
      {"short answer", 0, 0x70, 7, 8},
      {"nothing received", 0, 0x70, 0, 8},
      {"another slave", 0, 0x71, 8, 8},
      {"exception of function 3", 1, 0x83, 8, 8},
      {"exception of function 16", 1, 0x90, 8, 8},
      {"CRC low byte altered", 6, static_cast<std::uint8_t>(good[6] ^ 1), 8, 8},
      {"CRC high byte altered", 7, static_cast<std::uint8_t>(good[7] ^ 0x80), 8, 8},
  };
  for (const Case& c : cases) {
    Bytes frame = good;
    // The first three cases write 0x70 back over the address, so the frame stays intact and only
    // the lengths are wrong.
    frame[c.byte] = c.value;
    EXPECT_FALSE(CheckResponse(frame.data(), 0x70, c.received, c.expected)) << c.what;
  }
}

// Bytes received past the expected length are not read, so a trailing 0x55 still passes.
// CheckResponse is given no function code, so an answer carrying function 3 to a write passes once
// its CRC is rebuilt.
TEST(CheckResponse, LooksOnlyAtTheExpectedBytes) {
  Bytes frame = WriteResponse();
  frame.push_back(0x55);  // a byte more than expected
  EXPECT_TRUE(CheckResponse(frame.data(), 0x70, frame.size(), 8));
  frame[1] = 0x03;  // the function code beyond bit 7 is not examined
  // The CRC is recomputed over the 6 changed bytes so that only the function code differs from a
  // valid answer.
  const std::uint16_t crc = Crc16(frame.data(), 6);
  frame[6] = crc & 0xFF;
  frame[7] = crc >> 8;
  EXPECT_TRUE(CheckResponse(frame.data(), 0x70, 8, 8));
}

// Bytes with a correct CRC appended.
Bytes WithCrc(Bytes bytes) {
  // The CRC goes on low byte first, matching the wire order BuildRequest uses.
  const std::uint16_t crc = Crc16(bytes.data(), bytes.size());
  bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
  return bytes;
}

// JudgeResponse names the first fault it finds, and detail carries the exception code or the
// foreign address. The two exception cases show that a 5-byte exception counts as one only when
// its CRC checks, and otherwise it is just short of the 7 expected. An exception code that doesn't
// belong to the function asked (0x90 against function 3) is garbage. A frame with two bytes ahead
// of the answer is also garbage.
TEST(JudgeResponse, NamesWhatWentWrongWithTheAnswer) {
  // The answer to a one-register read at 0x70: 7 bytes.
  const Bytes good = WithCrc({0x70, 0x03, 0x02, 0x12, 0x34});
  Bytes badCrc = good;
  badCrc[6] ^= 0x5A;
  Bytes garbageFirst{0x9C, 0x41};
  // Two stray bytes plus the first 5 of the good answer make 7 bytes, the expected length, so only
  // their content is wrong.
  garbageFirst.insert(garbageFirst.end(), good.begin(), good.begin() + 5);
  struct Case {
    const char* what;
    Bytes frame;
    AnswerFault fault;
    std::uint8_t detail;
  };
  const Case cases[] = {
      {"good", good, AnswerFault::None, 0},
      {"silence", {}, AnswerFault::NoAnswer, 0},
      {"exception 2", WithCrc({0x70, 0x83, 0x02}), AnswerFault::Exception, 2},
      {"another slave", WithCrc({0x71, 0x03, 0x02, 0x12, 0x34}), AnswerFault::OtherAddress, 0x71},
      {"cut short", Bytes(good.begin(), good.begin() + 3), AnswerFault::Short, 0},
      {"wrong CRC", badCrc, AnswerFault::BadCrc, 0},
      {"bytes before the answer", garbageFirst, AnswerFault::Garbage, 0},
      {"exception with a wrong CRC", {0x70, 0x83, 0x02, 0x00, 0x00}, AnswerFault::Short, 0},
      {"whole and sound, with another function's exception code", WithCrc({0x70, 0x90, 0x02, 0x12, 0x34}),
       AnswerFault::Garbage, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t frame[kFrameSize] = {};
    std::copy(c.frame.begin(), c.frame.end(), frame);
    const AnswerVerdict verdict = JudgeResponse(frame, 0x70, kReadHolding, c.frame.size(), good.size());
    EXPECT_EQ(verdict.fault, c.fault);
    EXPECT_EQ(verdict.detail, c.detail);
    // CheckResponse and JudgeResponse must agree: only a verdict of None passes the check.
    EXPECT_EQ(verdict.fault == AnswerFault::None, CheckResponse(frame, 0x70, c.frame.size(), good.size()));
  }
}

// Builds the request into a zeroed buffer, so a write carries all-zero data, and keeps only the
// length BuildRequest returns.
Bytes Request(std::uint8_t function, std::uint16_t firstRegister, std::uint16_t count) {
  std::uint8_t frame[kFrameSize] = {};  // a write's data: zeros
  return Frame(BuildRequest(frame, 0x70, function, firstRegister, count), frame);
}

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A read of 2 registers is an 8-byte request with a 9-byte answer (3 header bytes, 4 data bytes, 2
// CRC bytes). A 1-register write is an 11-byte request with an 8-byte answer. An echo is reported
// when the bytes read match the request, even when the answer follows the echo. The write's true
// answer matches the request's first 6 bytes and is still accepted, and with a bad CRC it is a CRC
// fault, not an echo. Only 7 echoed bytes is short of the 9 expected. Detail stays 0 in every
// case.
TEST(JudgeExchange, TellsAnEchoOfTheRequestFromAFaultyAnswer) {
  const Bytes read = Request(kReadHolding, 0x0000, 2);
  const Bytes readAnswer = WithCrc({0x70, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78});
  const Bytes write = Request(kWriteMultiple, 0x100B, 1);  // 11 bytes; its answer has 8
  const Bytes writeAnswer = WriteResponse();
  Bytes writeAnswerBadCrc = writeAnswer;
  writeAnswerBadCrc[7] ^= 0x01;
  // The answer to this read repeats the request's 7 bytes, and its CRC's low byte is the
  // request's last: all 8 bytes agree, yet it is the answer.
  const Bytes lookalikeRead = Request(kReadHolding, 0x0400, 2);
  // Repeating the request's first 7 bytes under a fresh CRC gives a 9-byte frame, which is the
  // answer length for 2 registers. Its CRC checks over the full expected length, so it is taken as
  // the answer.
  const Bytes lookalikeAnswer = WithCrc(Bytes(lookalikeRead.begin(), lookalikeRead.begin() + 7));
  ASSERT_TRUE(std::equal(lookalikeRead.begin(), lookalikeRead.end(), lookalikeAnswer.begin()));
  struct Case {
    const char* what;
    Bytes request;
    Bytes came;  // the port reads no more than the answer's length of it
    std::size_t expected;
    AnswerFault fault;
  };
  const Case cases[] = {
      {"an echoed read, nothing after it", read, read, readAnswer.size(), AnswerFault::Echo},
      {"an echoed read, then the answer", read, Joined(read, readAnswer), readAnswer.size(), AnswerFault::Echo},
      {"an echoed write, read as far as its answer's length", write, write, 8, AnswerFault::Echo},
      {"the write's answer, 6 bytes as in the request", write, writeAnswer, 8, AnswerFault::None},
      {"the write's answer with a wrong CRC", write, writeAnswerBadCrc, 8, AnswerFault::BadCrc},
      {"7 bytes of an echoed read", read, Bytes(read.begin(), read.begin() + 7), readAnswer.size(),
       AnswerFault::Short},
      {"a good answer that begins with the request", lookalikeRead, lookalikeAnswer, lookalikeAnswer.size(),
       AnswerFault::None},
      {"noise", read, {0x00, 0xFF, 0x13}, readAnswer.size(), AnswerFault::Garbage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t frame[kFrameSize] = {};
    std::copy(c.came.begin(), c.came.end(), frame);
    // Like a port, the test hands over no more than the expected length. With the echo followed by
    // the answer, that is 8 echoed bytes plus the answer's first byte.
    const std::size_t received = std::min(c.came.size(), c.expected);
    const AnswerVerdict verdict =
        JudgeExchange(c.request.data(), c.request.size(), frame, 0x70, c.request[1], received, c.expected);
    EXPECT_EQ(verdict.fault, c.fault);
    EXPECT_EQ(verdict.detail, 0);
  }
}

// SwapFloat, SwapWord and SwapDword reverse 4, 2 and 4 bytes in place and need no alignment. The
// results are read back through memcpy in little-endian memory order: 01 02 becomes 02 01, read as
// 0x0102. 00 00 01 00 becomes 00 01 00 00, read as 256.
TEST(Swap, ReversesFieldsAtAnyOffset) {
  std::uint8_t bytes[] = {0xEE, 0x3F, 0x80, 0x00, 0x00};
  SwapFloat(bytes + 1);  // odd offset
  float value;
  std::memcpy(&value, bytes + 1, 4);
  EXPECT_EQ(value, 1.0f);

  std::uint8_t word[] = {0x01, 0x02};
  SwapWord(word);
  std::uint16_t w;
  std::memcpy(&w, word, 2);
  EXPECT_EQ(w, 0x0102);

  std::uint8_t dword[] = {0x00, 0x00, 0x01, 0x00};
  SwapDword(dword);
  std::uint32_t d;
  std::memcpy(&d, dword, 4);
  EXPECT_EQ(d, 256u);
}

TEST(Swap, MovesASignallingNanUnchanged) {
  // A float loaded into a register could quieten a signalling NaN; bytes must come through as sent.
  std::uint8_t bytes[] = {0x7F, 0x80, 0x00, 0x01};
  // Reversing the bytes as bytes leaves the NaN's payload bit untouched: 7F 80 00 01 comes out
  // exactly reversed.
  SwapFloat(bytes);
  EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0x01, 0x00, 0x80, 0x7F}));
}

}  // namespace
}  // namespace kvn
