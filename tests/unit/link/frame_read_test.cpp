#include "link/frame_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/answer_timing.h"
#include "link/commands.h"

namespace kvn {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Time = LineClock::time_point;

constexpr std::size_t kStatusAnswer = 121;

// A line on a clock of its own: byte i arrives at arrivals[i]. Every wait that has to block
// advances the clock and counts as a wake-up of the reader.
class ScriptedLine {
 public:
  ScriptedLine(std::vector<Time> arrivals, std::optional<Time> hangUp = std::nullopt, Time start = Time{})
      : arrivals_(std::move(arrivals)), hangUp_(hangUp), now_(start) {}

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

Outcome Read(ScriptedLine line, std::size_t expected, int baud, milliseconds timeout = milliseconds(1000),
             std::optional<Time> expectedEnd = std::nullopt) {
  std::vector<std::uint8_t> data(expected);
  const FrameRead read = ReadFrame(line, data.data(), expected, Time{} + timeout, baud, expectedEnd);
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

TEST(FrameRead, AnAnswerThatKeepsToItsExpectedEndWakesTheReaderOnce) {
  for (const int baud : {9600, 19200}) {
    const std::vector<Time> arrivals = AtLineSpeed(kStatusAnswer, baud, milliseconds(4));
    const Outcome outcome = Read(ScriptedLine(arrivals), kStatusAnswer, baud, milliseconds(1000), arrivals.back());
    EXPECT_EQ(outcome.read.received, kStatusAnswer) << baud;
    EXPECT_EQ(outcome.wakeUps, 1) << baud;
    EXPECT_TRUE(outcome.read.wholeWhenLooked) << baud;
    EXPECT_EQ(outcome.read.lastByteAt, arrivals.back()) << baud;
    EXPECT_LE(outcome.returnedAt - arrivals.back(), kRestOfFrameMargin) << baud;
  }
}

TEST(FrameRead, AnAnswerLaterThanExpectedIsStillTakenAsItsLastByteArrives) {
  struct Case {
    const char* answer;
    milliseconds lateBy;
    int mostWakeUps;
  };
  // A few characters late: the reader finds most of it and sleeps through the rest. Not begun
  // at the expected end: it is waited for as if nothing had been expected.
  const std::vector<Case> cases = {{"a little late", milliseconds(3), 2}, {"not begun", milliseconds(80), 3}};
  for (const Case& c : cases) {
    const std::vector<Time> arrivals = AtLineSpeed(kStatusAnswer, 19200, milliseconds(4) + c.lateBy);
    const Time expectedEnd = arrivals.back() - c.lateBy;
    const Outcome outcome = Read(ScriptedLine(arrivals), kStatusAnswer, 19200, milliseconds(1000), expectedEnd);
    EXPECT_EQ(outcome.read.received, kStatusAnswer) << c.answer;
    EXPECT_LE(outcome.wakeUps, c.mostWakeUps) << c.answer;
    EXPECT_FALSE(outcome.read.wholeWhenLooked) << c.answer;
    // The bytes found when the reader looked came some time within the character before: the
    // last byte is timed to within half a character, and taken soon after it came.
    const auto error = outcome.read.lastByteAt - arrivals.back();
    EXPECT_LE(error < LineClock::duration::zero() ? -error : error, WireTime(1, 19200) / 2) << c.answer;
    EXPECT_GE(outcome.returnedAt, arrivals.back()) << c.answer;
    EXPECT_LE(outcome.returnedAt - arrivals.back(), WireTime(1, 19200) / 2 + kRestOfFrameMargin) << c.answer;
  }
}

TEST(FrameRead, AnExpectedEndLeavesTheTimeOutAndAHangUpAsTheyAre) {
  const Time deadline = Time{} + milliseconds(1000);
  struct Case {
    const char* line;
    std::size_t sent;
    Time expectedEnd;
  };
  // A silent controller, a short answer, and an expected end beyond the time-out.
  const std::vector<Case> cases = {
      {"silent", 0, Time{} + milliseconds(70)},
      {"short", 50, Time{} + milliseconds(70)},
      {"beyond", kStatusAnswer, deadline + milliseconds(500)},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Read(ScriptedLine(AtLineSpeed(c.sent, 19200, milliseconds(950))), kStatusAnswer, 19200,
                                 milliseconds(1000), c.expectedEnd);
    EXPECT_EQ(outcome.returnedAt, deadline) << c.line;
    EXPECT_LE(outcome.read.received, c.sent) << c.line;
    EXPECT_FALSE(outcome.read.wholeWhenLooked) << c.line;
  }
  const std::vector<Time> arrivals = AtLineSpeed(30, 19200, milliseconds(4));
  const Time hangUp = arrivals.back() + milliseconds(1);
  const Outcome outcome =
      Read(ScriptedLine(arrivals, hangUp), kStatusAnswer, 19200, milliseconds(1000), Time{} + milliseconds(70));
  EXPECT_EQ(outcome.read.received, 30u);
  EXPECT_EQ(outcome.returnedAt, hangUp);
}

// The engine's way: each read expects its answer where the answers before it ended.
TEST(FrameRead, ReadsThatLearnWhereAnswersEndWakeLessAndTakeEachAnswerSoonAfterItsLastByte) {
  for (const int baud : {9600, 19200}) {
    // The controller turns round in 3 ms, then in 1 ms (one answer taken late by about the 2 ms
    // it gained, a few more by less), then in 6 ms.
    std::vector<microseconds> turnarounds(60, microseconds(3000));
    turnarounds.resize(120, microseconds(1000));
    turnarounds.resize(180, microseconds(6000));
    const LineClock::duration prompt = WireTime(1, baud) / 2 + kRestOfFrameMargin;
    AnswerTiming timing;
    int wakeUps = 0;
    int steadyWakeUps = 0;  // once the 3 ms have been learned
    LineClock::duration steadyLateness{};
    int late = 0;
    LineClock::duration latest{};
    for (std::size_t i = 0; i < turnarounds.size(); ++i) {
      const Time sent = Time{} + seconds(1 + i);
      const std::vector<Time> arrivals =
          AtLineSpeed(kStatusAnswer, baud, std::chrono::duration_cast<microseconds>(sent - Time{}) + turnarounds[i]);
      ScriptedLine line(arrivals, std::nullopt, sent);
      std::vector<std::uint8_t> data(kStatusAnswer);
      const FrameRead read = ReadFrame(line, data.data(), kStatusAnswer, sent + milliseconds(1000), baud,
                                       timing.ExpectedEnd(CMD_ReadStatus, sent, kStatusAnswer, baud));
      timing.Learn(CMD_ReadStatus, sent, read.received, read.lastByteAt, read.wholeWhenLooked, baud);
      ASSERT_EQ(read.received, kStatusAnswer) << baud << " " << i;
      ASSERT_GE(line.now(), arrivals.back()) << baud << " " << i;
      wakeUps += line.wakeUps();
      if (i >= 10 && i < 60) steadyWakeUps += line.wakeUps();
      const LineClock::duration lateness = line.now() - arrivals.back();
      if (i >= 10 && i < 60) steadyLateness += lateness;
      latest = std::max(latest, lateness);
      if (lateness > prompt) {
        ++late;
        EXPECT_TRUE(i >= 60 && i < 66) << baud << ": answer " << i << " taken late";
      }
    }
    // Two wake-ups a read without the expected end; a steady controller costs one and a half.
    EXPECT_LE(steadyWakeUps, 75) << baud;
    EXPECT_LT(wakeUps, 2 * static_cast<int>(turnarounds.size())) << baud;
    EXPECT_LE(late, 5) << baud;
    // On average an answer from a steady controller is taken within the margin of its last byte.
    EXPECT_LE(steadyLateness / 50, kRestOfFrameMargin) << baud;
    EXPECT_LE(latest, milliseconds(2) + prompt) << baud;
  }
}

}  // namespace
}  // namespace kvn
