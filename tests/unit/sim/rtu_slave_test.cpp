// The slave without a line: framing, resynchronisation, pacing and the spoiling of answers,
// driven byte by byte with times the test chooses.
#include "sim/rtu_slave.h"

#include <gtest/gtest.h>

#include <functional>

#include "line_client.h"

namespace kvn::sim::test {
namespace {

// The tests below expect this address to be answered and 0x71 to be another slave's, so it has to
// match the Device's own address.
constexpr std::uint8_t kAddress = 0x70;

// Records each answer with the earliest time it may leave instead of writing it anywhere. perByte
// is zero by default, so wire time is zero unless a test sets it.
class FakeLine : public AnswerLine {
 public:
  struct Sent {
    Bytes bytes;
    Clock::time_point earliest;
  };
  Clock::duration wireTime(std::size_t bytes) const override {
    return perByte * static_cast<std::int64_t>(bytes);
  }
  void send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) override {
    sent.push_back({Bytes(bytes.begin(), bytes.end()), earliest});
  }
  Clock::duration perByte{};
  std::vector<Sent> sent;
};

// Each receive uses the same fixed `now`, so the slave sees no silence between chunks unless a
// test calls lineIdle. Members are built in declaration order, so device, faults, log and line
// exist before slave takes references to them. The 1200 ms in SlaveOptions is the delay that the
// Late case checks.
class Slave : public ::testing::Test {
 protected:
  void receive(const Bytes& bytes) { slave.receive(bytes, now); }
  Bytes lastAnswer() const { return line.sent.empty() ? Bytes{} : line.sent.back().bytes; }

  Device device;
  FaultPlan faults{7};
  RequestLog log;
  FakeLine line;
  RtuSlave slave{device, faults, log, line, SlaveOptions{milliseconds(1200), 7}};
  Clock::time_point now = Clock::now();
};

// The 8-byte request arrives as 3, 4 and 1 bytes. Nothing is answered until the eighth byte
// completes the frame, and midFrame is true in between.
TEST_F(Slave, ServesAFrameOnceItsLastByteArrives) {
  const Bytes request = ReadRequest(kAddress, 0x0000, 58);
  receive(Bytes(request.begin(), request.begin() + 3));
  receive(Bytes(request.begin() + 3, request.begin() + 7));
  EXPECT_TRUE(line.sent.empty());
  EXPECT_TRUE(slave.midFrame());
  receive(Bytes(request.begin() + 7, request.end()));
  ASSERT_EQ(line.sent.size(), 1U);
  EXPECT_EQ(line.sent[0].bytes.size(), 121U);
  EXPECT_FALSE(slave.midFrame());
}

// A read always has 8 bytes, so the slave can split the two frames in one chunk without waiting
// for silence. The write of one register is answered with the first 6 request bytes and a new CRC.
TEST_F(Slave, ServesFramesThatArriveTogether) {
  Bytes both = ReadRequest(kAddress, 0x0400, 4);
  const Bytes write = WriteRegister(kAddress, 0x1002, 0x0101);
  both.insert(both.end(), write.begin(), write.end());
  receive(both);
  ASSERT_EQ(line.sent.size(), 2U);
  EXPECT_EQ(line.sent[0].bytes.size(), 13U);
  Bytes echo{kAddress, 0x10, 0x10, 0x02, 0x00, 0x01};
  AppendCrc(echo);
  EXPECT_EQ(line.sent[1].bytes, echo);
}

struct Noise {
  const char* what;
  Bytes bytes;
  bool needsGap;  // whether the frame is found only once the line has been quiet
};

class Resync : public Slave, public ::testing::WithParamInterface<Noise> {};

// With needsGap false, the slave skips the noise at once and answers straight away. Otherwise the
// noise swallows the request until lineIdle. In the last case, byte count 0x20 makes the slave
// wait for 32 data bytes. Either way, exactly one 31-byte answer (5 + 2 × 13) must come.
TEST_P(Resync, FindsTheFrameBehindNoise) {
  Bytes bytes = GetParam().bytes;
  const Bytes request = ReadRequest(kAddress, 0x0100, 13);
  bytes.insert(bytes.end(), request.begin(), request.end());
  receive(bytes);
  EXPECT_EQ(line.sent.empty(), GetParam().needsGap);
  slave.lineIdle(now);
  ASSERT_EQ(line.sent.size(), 1U);
  EXPECT_EQ(line.sent[0].bytes.size(), 31U);
  EXPECT_FALSE(slave.midFrame());
}

INSTANTIATE_TEST_SUITE_P(
    Noise, Resync,
    ::testing::Values(
        Noise{"no address", {0xFF, 0xFE}, false},
        Noise{"a read with a bad CRC", {kAddress, 0x03, 0x00, 0x00, 0x00, 0x3A, 0x00, 0x00}, true},
        Noise{"the start of another function's frame", {0x00, 0x13, 0x55}, true},
        Noise{"a write header asking for more bytes",
              {kAddress, 0x10, 0x01, 0x00, 0x00, 0x10, 0x20},
              true}));

// lineIdle discards the first 5 bytes of the 8-byte status read. The later write is answered
// alone, and the log holds one entry, so the fragment is never logged.
TEST_F(Slave, DropsAnIncompleteFrameAfterTheGap) {
  const Bytes status = ReadRequest(kAddress, 0x0000, 58);
  receive(Bytes(status.begin(), status.begin() + 5));
  slave.lineIdle(now);
  EXPECT_FALSE(slave.midFrame());
  receive(WriteRegister(kAddress, 0x1002, 0x0101));
  ASSERT_EQ(line.sent.size(), 1U);
  EXPECT_EQ(line.sent[0].bytes.size(), 8U);
  EXPECT_EQ(log.size(), 1U);
}

// The slave cannot tell the length of a function 0x2B frame, so the frame ends only at the gap.
// The answer is an exception: 0x2B | 0x80 = 0xAB, with code 1.
TEST_F(Slave, AnOtherFunctionsFrameEndsWithTheGap) {
  Bytes request{kAddress, 0x2B, 0x0E, 0x01, 0x00};
  AppendCrc(request);
  receive(request);
  EXPECT_TRUE(line.sent.empty());
  slave.lineIdle(now);
  ASSERT_EQ(line.sent.size(), 1U);
  EXPECT_EQ(Bytes(line.sent[0].bytes.begin(), line.sent[0].bytes.begin() + 3),
            (Bytes{kAddress, 0xAB, 0x01}));
}

// At 1 ms per byte, the 8-byte request takes 8 ms on the wire, so the answer may leave at now + 8
// ms at the earliest.
TEST_F(Slave, PacedAnswerWaitsForTheRequestsWireTime) {
  line.perByte = milliseconds(1);
  receive(ReadRequest(kAddress, 0x0000, 58));
  ASSERT_EQ(line.sent.size(), 1U);
  EXPECT_EQ(line.sent[0].earliest, now + milliseconds(8));
}

// --- faults ---

struct Spoiling {
  FaultKind kind;
  std::function<void(const Bytes& normal, const FakeLine::Sent& spoiled, Clock::time_point request)>
      check;
};

class Spoiled : public Slave, public ::testing::WithParamInterface<Spoiling> {};

// The normal answer is taken first. The rule then fires once for read-settings only: the status
// read in between keeps its full 121 bytes. The log marks the spoiled request as Faulted with the
// rule's kind, and a third read is normal again.
TEST_P(Spoiled, AnswerOfTheNamedCommandOnceAndCounted) {
  const Spoiling& spoiling = GetParam();
  const Bytes request = ReadRequest(kAddress, 0x0100, 13);
  receive(request);
  const Bytes normal = lastAnswer();
  ASSERT_EQ(normal.size(), 31U);

  faults.add({spoiling.kind, "read-settings", 1.0, 1});
  receive(ReadRequest(kAddress, 0x0000, 58));
  EXPECT_EQ(lastAnswer().size(), 121U) << "other commands are left alone";
  const std::size_t before = line.sent.size();
  receive(request);
  // Silence sends nothing, so there is nothing to check beyond the count.
  if (spoiling.kind == FaultKind::Silence) {
    EXPECT_EQ(line.sent.size(), before);
  } else {
    ASSERT_EQ(line.sent.size(), before + 1);
    spoiling.check(normal, line.sent.back(), now);
  }
  EXPECT_EQ(faults.injected(spoiling.kind), 1U);
  const LoggedRequest entry = log.entries().back();
  EXPECT_EQ(entry.outcome, Outcome::Faulted);
  EXPECT_EQ(entry.fault, spoiling.kind);

  receive(request);
  EXPECT_EQ(lastAnswer(), normal) << "only the next one was spoiled";
  EXPECT_EQ(faults.injected(spoiling.kind), 1U);
}

void NoCheck(const Bytes&, const FakeLine::Sent&, Clock::time_point) {}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Spoiled,
    ::testing::Values(
        Spoiling{FaultKind::Silence, NoCheck},
        Spoiling{FaultKind::BadCrc,
                 [](const Bytes& normal, const FakeLine::Sent& spoiled, Clock::time_point) {
                   // Same length and same body; only the two CRC bytes differ.
                   ASSERT_EQ(spoiled.bytes.size(), normal.size());
                   EXPECT_FALSE(HasGoodCrc(spoiled.bytes));
                   EXPECT_TRUE(std::equal(normal.begin(), normal.end() - 2, spoiled.bytes.begin()));
                 }},
        Spoiling{FaultKind::OtherAddress,
                 [](const Bytes& normal, const FakeLine::Sent& spoiled, Clock::time_point) {
                   // The address becomes 0x71, one above kAddress, with a CRC that is recomputed
                   // to stay good, so only the address is wrong.
                   ASSERT_EQ(spoiled.bytes.size(), normal.size());
                   EXPECT_EQ(spoiled.bytes[0], 0x71);
                   EXPECT_TRUE(HasGoodCrc(spoiled.bytes));
                   EXPECT_TRUE(
                       std::equal(normal.begin() + 1, normal.end() - 2, spoiled.bytes.begin() + 1));
                 }},
        Spoiling{FaultKind::Exception,
                 [](const Bytes&, const FakeLine::Sent& spoiled, Clock::time_point) {
                   // Function 3 | 0x80 = 0x83 with exception code 4, in place of the data.
                   Bytes expected{kAddress, 0x83, 0x04};
                   AppendCrc(expected);
                   EXPECT_EQ(spoiled.bytes, expected);
                 }},
        Spoiling{FaultKind::Truncated,
                 [](const Bytes& normal, const FakeLine::Sent& spoiled, Clock::time_point) {
                   // The answer must be a non-empty proper prefix of the normal answer.
                   ASSERT_LT(spoiled.bytes.size(), normal.size());
                   EXPECT_FALSE(spoiled.bytes.empty());
                   EXPECT_TRUE(
                       std::equal(spoiled.bytes.begin(), spoiled.bytes.end(), normal.begin()));
                 }},
        Spoiling{FaultKind::Late,
                 [](const Bytes& normal, const FakeLine::Sent& spoiled, Clock::time_point request) {
                   // The bytes are unchanged; only the send time moves, at least 1200 ms past the
                   // request.
                   EXPECT_EQ(spoiled.bytes, normal);
                   EXPECT_GE(spoiled.earliest, request + milliseconds(1200));
                 }},
        Spoiling{FaultKind::Garbage,
                 [](const Bytes& normal, const FakeLine::Sent& spoiled, Clock::time_point) {
                   // Between 1 and 4 extra bytes come first, starting with something other than
                   // kAddress, and the whole normal frame ends the answer.
                   ASSERT_GE(spoiled.bytes.size(), normal.size() + 1);
                   ASSERT_LE(spoiled.bytes.size(), normal.size() + 4);
                   EXPECT_NE(spoiled.bytes[0], kAddress);
                   EXPECT_TRUE(std::equal(
                       normal.begin(), normal.end(),
                       spoiled.bytes.end() - static_cast<std::ptrdiff_t>(normal.size())));
                 }},
        Spoiling{FaultKind::Echo,
                 [](const Bytes& normal, const FakeLine::Sent& spoiled, Clock::time_point) {
                   // The answer must be the request bytes followed by the normal answer.
                   Bytes expected = ReadRequest(kAddress, 0x0100, 13);  // the request spoiled
                   expected.insert(expected.end(), normal.begin(), normal.end());
                   EXPECT_EQ(spoiled.bytes, expected);
                 }}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in parameter names, so the dashes in
      // the kind's name are removed.
      std::string name(FaultKindName(info.param.kind));
      std::erase(name, '-');
      return name;
    });

// The image is 13 registers. An Exception answer must leave the settings block unchanged. Silence
// only drops the answer, so the same write must change the block.
TEST_F(Slave, AnInjectedExceptionKeepsTheDeviceFromActingOtherFaultsDoNot) {
  const Bytes image(26, 0x5A);
  faults.add({FaultKind::Exception, "write-settings", 1.0, 1});
  receive(WriteRequest(kAddress, 0x0100, image));
  EXPECT_NE(device.block(Block::Settings), image);

  faults.add({FaultKind::Silence, "write-settings", 1.0, 1});
  receive(WriteRequest(kAddress, 0x0100, image));
  EXPECT_EQ(device.block(Block::Settings), image) << "the answer was lost, not the write";
}

// Which of n status reads a rate rule spoils.
std::vector<bool> SpoiledReads(std::uint32_t seed, int n) {
  Device device;
  FaultPlan faults{seed};
  RequestLog log;
  FakeLine line;
  RtuSlave slave{device, faults, log, line, SlaveOptions{milliseconds(1200), seed}};
  faults.add({FaultKind::BadCrc, std::string(kAnyCommand), 0.3, -1});
  std::vector<bool> spoiled;
  for (int i = 0; i < n; ++i) {
    slave.receive(ReadRequest(kAddress, 0x0000, 58), Clock::now());
    spoiled.push_back(!HasGoodCrc(line.sent.back().bytes));
  }
  EXPECT_EQ(faults.injected(FaultKind::BadCrc),
            static_cast<std::uint64_t>(std::count(spoiled.begin(), spoiled.end(), true)));
  return spoiled;
}

// A rate of 0.3 over 300 reads gives about 90; the bounds 50 to 130 leave room for chance. The
// same seed must repeat the pattern exactly, and another seed must change it.
TEST(SlaveRate, SpoilsAboutTheRateRepeatablyForASeed) {
  const std::vector<bool> first = SpoiledReads(11, 300);
  const auto count = std::count(first.begin(), first.end(), true);
  EXPECT_GT(count, 50);
  EXPECT_LT(count, 130);
  EXPECT_EQ(SpoiledReads(11, 300), first);
  EXPECT_NE(SpoiledReads(12, 300), first);
}

// A rule for any command leaves the write to 0x8042 alone: the 8-byte echo comes back and nothing
// is counted. Named explicitly as flash-erase, Garbage makes the answer longer. The write to
// 0x100B is logged as NoAnswer, and its Exception rule is never counted.
TEST_F(Slave, RulesForAnyLeaveUnreadAnswersAloneAndRebootIsNeverSpoiled) {
  faults.add({FaultKind::Silence, std::string(kAnyCommand), 1.0, -1});
  receive(WriteRegister(kAddress, 0x8042, 0));
  EXPECT_EQ(lastAnswer().size(), 8U) << "the master does not read the erase answer";
  EXPECT_EQ(faults.injected(FaultKind::Silence), 0U);

  faults.clear();
  faults.add({FaultKind::Exception, "reboot", 1.0, -1});
  faults.add({FaultKind::Garbage, "flash-erase", 1.0, -1});
  receive(WriteRegister(kAddress, 0x8042, 0));
  EXPECT_GT(lastAnswer().size(), 8U) << "named explicitly, it is spoiled";
  receive(WriteRegister(kAddress, 0x100B, 0));
  EXPECT_EQ(log.entries().back().outcome, Outcome::NoAnswer);
  EXPECT_EQ(faults.injected(FaultKind::Exception), 0U);
  EXPECT_EQ(faults.injected(FaultKind::Garbage), 1U);
}

}  // namespace
}  // namespace kvn::sim::test
