// Requests the device refuses with an exception, and frames it ignores.
#include "sim_fixture.h"

namespace kvn::sim::test {
namespace {

// One refused request: the frame sent and the exception code expected. what labels failures.
struct Refusal {
  const char* what;
  Bytes request;
  std::uint8_t code;
};

// A six-byte body under a function code the device does not serve, with CRC appended. Functions 4
// and 6 are refused with code 1.
Bytes OtherFunction(std::uint8_t function) {
  Bytes frame{kAddress, function, 0x00, 0x00, 0x00, 0x01};
  AppendCrc(frame);
  return frame;
}

// One register announced, four bytes carried.
Bytes WriteOfOneRegisterWithFourBytes() {
  // The byte count of 4 disagrees with the register count of 1, which is refused with code 3.
  Bytes frame{kAddress, 0x10, 0x01, 0x00, 0x00, 0x01, 0x04, 0x12, 0x34, 0x56, 0x78};
  AppendCrc(frame);
  return frame;
}

class Refused : public SimOverPty, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, WithItsExceptionCode) {
  start();
  const Refusal& refusal = GetParam();
  // An exception answer is five bytes: address, function with 0x80 set, code, and two CRC bytes.
  const Bytes answer = client->exchange(refusal.request, 5);
  ASSERT_EQ(answer.size(), 5U) << refusal.what;
  EXPECT_EQ(answer[0], kAddress);
  EXPECT_EQ(answer[1], refusal.request[1] | 0x80);
  EXPECT_EQ(answer[2], refusal.code) << refusal.what;
  EXPECT_TRUE(HasGoodCrc(answer));
  // Nothing may follow the exception within 50 ms.
  EXPECT_TRUE(client->receive(1, milliseconds(50)).empty()) << "nothing after the exception";
  EXPECT_EQ(sim->log().entries().back().outcome, Outcome::Exception);
}

// Code 2 covers addresses outside an area or reads running past its end. The status area is 58
// registers, so 59 fails, and the name covers 0x0404 to 0x040B, so three registers from 0x040A
// crosses its end. Code 3 covers counts of 0 or 126.
INSTANTIATE_TEST_SUITE_P(
    Requests, Refused,
    ::testing::Values(
        Refusal{"function 4", OtherFunction(0x04), 0x01},
        Refusal{"function 6", OtherFunction(0x06), 0x01},
        Refusal{"register between areas", ReadRequest(kAddress, 0x0050, 1), 0x02},
        Refusal{"status read one register too long", ReadRequest(kAddress, 0x0000, 59), 0x02},
        Refusal{"name read past its end", ReadRequest(kAddress, 0x040A, 3), 0x02},
        Refusal{"read of a command register", ReadRequest(kAddress, 0x1002, 1), 0x02},
        Refusal{"read of no registers", ReadRequest(kAddress, 0x0100, 0), 0x03},
        Refusal{"read of 126 registers", ReadRequest(kAddress, 0x0000, 126), 0x03},
        Refusal{"write to the status block", WriteRegister(kAddress, 0x0000, 0), 0x02},
        Refusal{"write to the version", WriteRegister(kAddress, 0x0400, 0x0104), 0x02},
        Refusal{"write to the name", WriteRegister(kAddress, 0x0404, 0x4142), 0x02},
        Refusal{"write across serial number and address",
                WriteRequest(kAddress, 0x0402, {0, 1, 0x20, 0x20}), 0x02},
        Refusal{"byte count not twice the count", WriteOfOneRegisterWithFourBytes(), 0x03}));

using Ignored = SimOverPty;

TEST_F(Ignored, RequestsForOthersBroadcastsAndBadCrcs) {
  start();
  // A request for another address and a broadcast (address 0) both go unanswered, and the
  // broadcast changes no output.
  EXPECT_TRUE(client->exchange(ReadRequest(0x71, 0, 58), 121, kSilenceWait).empty());
  EXPECT_TRUE(client->exchange(WriteRegister(0x00, 0x1002, 0x0101), 8, kSilenceWait).empty());
  EXPECT_EQ(sim->device().outputBits(), 0) << "a broadcast does nothing";
  Bytes corrupted = ReadRequest(kAddress, 0, 58);
  corrupted.back() ^= 0x01;
  EXPECT_TRUE(client->exchange(corrupted, 121, kSilenceWait).empty());

  const auto log = sim->log().entries();
  // The corrupted frame is not logged at all. The other two are logged as OtherAddress with the
  // address they carried.
  ASSERT_EQ(log.size(), 2U) << "a frame with a bad CRC is not a request";
  EXPECT_EQ(log[0].outcome, Outcome::OtherAddress);
  EXPECT_EQ(log[0].address, 0x71);
  EXPECT_EQ(log[1].outcome, Outcome::OtherAddress);
  EXPECT_EQ(log[1].address, 0x00);
  // 116 bytes is the 58-register status read.
  EXPECT_EQ(status().size(), 116U) << "still answering";
}

}  // namespace
}  // namespace kvn::sim::test
