#include "link/frame_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvn {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Time = LineClock::time_point;

constexpr std::size_t kStatusAnswer = 121;

// A line on a clock of its own: byte i arrives at arrivals[i]. Every wait that has to block
// advances the clock and counts as a wake-up of the reader.
class ScriptedLine {
 public:
  ScriptedLine(std::vector<Time> arrivals, std::optional<Time> hangUp = std::nullopt)
      : arrivals_(std::move(arrivals)), hangUp_(hangUp) {}

  bool waitReadable(Time deadline) {
    if (arrived() > taken_ || hungUp()) return true;
    const Time nextByte = taken_ < arrivals_.size() ? arrivals_[taken_] : Time::max();
    const Time next = std::min(nextByte, hangUp_.value_or(Time::max()));
    ++wakeUps_;
    now_ = std::max(now_, std::min(next, deadline));
    return next <= deadline;
  }

  long take(std::uint8_t* data, std::size_t n) {
    const std::size_t count = std::min(n, arrived() - taken_);
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<std::uint8_t>(taken_ + i);
    taken_ += count;
    if (count == 0 && hungUp()) return -1;
    return static_cast<long>(count);
  }

  void sleepUntil(Time until) {
    if (until <= now_) return;
    ++wakeUps_;
    now_ = hungUp() ? now_ : std::min(until, hangUp_.value_or(Time::max()));
  }

  Time now() const { return now_; }
  int wakeUps() const { return wakeUps_; }

 private:
  std::size_t arrived() const {
    const auto end = std::upper_bound(arrivals_.begin(), arrivals_.end(), now_);
    return static_cast<std::size_t>(end - arrivals_.begin());
  }
  bool hungUp() const { return hangUp_ && *hangUp_ <= now_; }

  std::vector<Time> arrivals_;
  std::optional<Time> hangUp_;
  Time now_{};
  std::size_t taken_ = 0;
  int wakeUps_ = 0;
};

// The answer begins `start` after the read does; byte i arrives once its stop bit is in, the
// characters `stretch` times as far apart as the baud rate makes them.
std::vector<Time> AtLineSpeed(std::size_t bytes, int baud, microseconds start, double stretch = 1.0) {
  std::vector<Time> arrivals;
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto spacing = std::chrono::duration_cast<LineClock::duration>(WireTime(i + 1, baud) * stretch);
    arrivals.push_back(Time{} + start + spacing);
  }
  return arrivals;
}

struct Outcome {
  FrameRead read;
  int wakeUps;
  Time returnedAt;
};

Outcome Read(ScriptedLine line, std::size_t expected, int baud, milliseconds timeout = milliseconds(1000)) {
  std::vector<std::uint8_t> data(expected);
  const FrameRead read = ReadFrame(line, data.data(), expected, Time{} + timeout, baud);
  for (std::size_t i = 0; i < read.received; ++i) EXPECT_EQ(data[i], static_cast<std::uint8_t>(i));
  return {read, line.wakeUps(), line.now()};
}

TEST(FrameRead, AnAnswerAtLineSpeedWakesTheReaderTwiceAndIsTakenAsItsLastByteArrives) {
  for (const int baud : {9600, 19200}) {
    const std::vector<Time> arrivals = AtLineSpeed(kStatusAnswer, baud, milliseconds(4));
    const Outcome outcome = Read(ScriptedLine(arrivals), kStatusAnswer, baud);
    EXPECT_EQ(outcome.read.received, kStatusAnswer) << baud;
    EXPECT_EQ(outcome.wakeUps, 2) << baud;  // the first byte, then the rest
    EXPECT_EQ(outcome.read.lastByteAt, arrivals.back()) << baud;
    EXPECT_LE(outcome.returnedAt - arrivals.back(), kRestOfFrameMargin) << baud;
  }
}

TEST(FrameRead, LinesThatDeliverOtherwiseStillWakeTheReaderAFewTimesOnly) {
  struct Case {
    const char* line;
    std::vector<Time> arrivals;
    int mostWakeUps;
  };
  // A USB converter hands over what it has every 16 ms; a slow converter forwards the bytes at
  // two thirds of the baud rate (each sleep then finds about two thirds of what it waited for, and
  // the reader needs a few rounds instead of one wake-up a byte); a pseudo-terminal without pacing
  // delivers the answer at once.
  std::vector<Time> usb = AtLineSpeed(kStatusAnswer, 19200, milliseconds(4));
  for (Time& arrival : usb) arrival = Time{} + ((arrival - Time{}) / milliseconds(16) + 1) * milliseconds(16);
  const std::vector<Case> cases = {
      {"usb", usb, 3},
      {"slow", AtLineSpeed(kStatusAnswer, 19200, milliseconds(4), 1.5), 10},
      {"at once", std::vector<Time>(kStatusAnswer, Time{} + milliseconds(2)), 1},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Read(ScriptedLine(c.arrivals), kStatusAnswer, 19200);
    EXPECT_EQ(outcome.read.received, kStatusAnswer) << c.line;
    EXPECT_LE(outcome.wakeUps, c.mostWakeUps) << c.line;
    EXPECT_LE(outcome.returnedAt - c.arrivals.back(), kRestOfFrameMargin) << c.line;
  }
}

TEST(FrameRead, ALateLastByteIsTakenWhenItArrives) {
  std::vector<Time> arrivals = AtLineSpeed(kStatusAnswer, 19200, milliseconds(4));
  arrivals.back() += milliseconds(5);
  const Outcome outcome = Read(ScriptedLine(arrivals), kStatusAnswer, 19200);
  EXPECT_EQ(outcome.read.received, kStatusAnswer);
  EXPECT_EQ(outcome.wakeUps, 3);
  EXPECT_EQ(outcome.returnedAt, arrivals.back());
  EXPECT_EQ(outcome.read.lastByteAt, arrivals.back());
}

TEST(FrameRead, AShortOrMissingAnswerReturnsWhatCameOnceTheTimeOutHasPassed) {
  for (const std::size_t sent : {std::size_t{0}, std::size_t{50}, kStatusAnswer - 1}) {
    const Outcome outcome =
        Read(ScriptedLine(AtLineSpeed(sent, 19200, milliseconds(4))), kStatusAnswer, 19200, milliseconds(1000));
    EXPECT_EQ(outcome.read.received, sent);
    EXPECT_EQ(outcome.returnedAt, Time{} + milliseconds(1000)) << sent;
    EXPECT_LE(outcome.wakeUps, 3) << sent;
  }
}

TEST(FrameRead, AnAnswerThatEndsAfterTheTimeOutIsCutThere) {
  // The answer begins 950 ms into a 1000 ms time-out; its last 100 or so bytes come too late.
  const std::vector<Time> arrivals = AtLineSpeed(kStatusAnswer, 19200, milliseconds(950));
  const Outcome outcome = Read(ScriptedLine(arrivals), kStatusAnswer, 19200, milliseconds(1000));
  const auto inTime = static_cast<std::size_t>(
      std::upper_bound(arrivals.begin(), arrivals.end(), Time{} + milliseconds(1000)) - arrivals.begin());
  EXPECT_EQ(outcome.read.received, inTime);
  EXPECT_EQ(outcome.returnedAt, Time{} + milliseconds(1000));
}

TEST(FrameRead, ALineThatHangsUpMidAnswerEndsTheReadAtOnce) {
  const std::vector<Time> arrivals = AtLineSpeed(30, 19200, milliseconds(4));
  const Time hangUp = arrivals.back() + milliseconds(1);
  const Outcome outcome = Read(ScriptedLine(arrivals, hangUp), kStatusAnswer, 19200, milliseconds(1000));
  EXPECT_EQ(outcome.read.received, 30u);
  EXPECT_EQ(outcome.returnedAt, hangUp);
}

}  // namespace
}  // namespace kvn
