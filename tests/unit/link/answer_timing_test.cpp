#include "link/answer_timing.h"

#include <gtest/gtest.h>

#include <chrono>

#include "link/commands.h"

namespace kvn {
namespace {

using std::chrono::milliseconds;
using Time = LineClock::time_point;

constexpr int kBaud = 19200;
constexpr std::size_t kStatusAnswer = 121;
const LineClock::duration kCharacter = WireTime(1, kBaud);
const Time kSent = Time{} + milliseconds(1000);

// The moment the answer's last byte came when the controller turned round in `turnaround`.
Time LastByte(LineClock::duration turnaround) { return kSent + turnaround + WireTime(kStatusAnswer, kBaud); }

LineClock::duration ExpectedTurnaround(const AnswerTiming& timing, int code = CMD_ReadStatus) {
  return *timing.ExpectedEnd(code, kSent, kStatusAnswer, kBaud) - LastByte(LineClock::duration::zero());
}

TEST(AnswerTiming, NothingIsExpectedUntilAnAnswerToThatCommandHasBeenTimed) {
  AnswerTiming timing;
  EXPECT_FALSE(timing.ExpectedEnd(CMD_ReadStatus, kSent, kStatusAnswer, kBaud));
  timing.Learn(CMD_ReadStatus, Time{}, kStatusAnswer, LastByte(milliseconds(3)), false, kBaud);  // no send time
  timing.Learn(CMD_ReadStatus, kSent, kStatusAnswer, Time{}, false, kBaud);                      // no arrival time
  EXPECT_FALSE(timing.ExpectedEnd(CMD_ReadStatus, kSent, kStatusAnswer, kBaud));

  timing.Learn(CMD_ReadStatus, kSent, kStatusAnswer, LastByte(milliseconds(3)), false, kBaud);
  EXPECT_EQ(ExpectedTurnaround(timing), milliseconds(3));
  EXPECT_FALSE(timing.ExpectedEnd(CMD_ReadSettings, kSent, kStatusAnswer, kBaud));
  EXPECT_FALSE(timing.ExpectedEnd(CMD_ReadStatus, Time{}, kStatusAnswer, kBaud));  // a port that times nothing

  timing.Clear();
  EXPECT_FALSE(timing.ExpectedEnd(CMD_ReadStatus, kSent, kStatusAnswer, kBaud));
}

TEST(AnswerTiming, TheEstimateFallsAtOnceAndRisesAQuarterOfACharacterAnAnswer) {
  AnswerTiming timing;
  const auto learn = [&](LineClock::duration turnaround) {
    timing.Learn(CMD_ReadStatus, kSent, kStatusAnswer, LastByte(turnaround), false, kBaud);
  };
  learn(milliseconds(5));
  learn(milliseconds(2));
  EXPECT_EQ(ExpectedTurnaround(timing), milliseconds(2));
  // A single slow answer moves the next read's wake-up by a fraction of a character only.
  learn(milliseconds(20));
  EXPECT_EQ(ExpectedTurnaround(timing), milliseconds(2) + kCharacter / 4);
  learn(milliseconds(20));
  EXPECT_EQ(ExpectedTurnaround(timing), milliseconds(2) + kCharacter / 2);
}

TEST(AnswerTiming, AnswersWholeWhenLookedMoveTheEstimateEarlierTwiceAsFarEachTime) {
  AnswerTiming timing;
  timing.Learn(CMD_ReadStatus, kSent, kStatusAnswer, LastByte(milliseconds(10)), false, kBaud);
  const auto whole = [&] {
    const Time end = *timing.ExpectedEnd(CMD_ReadStatus, kSent, kStatusAnswer, kBaud);
    timing.Learn(CMD_ReadStatus, kSent, kStatusAnswer, end, true, kBaud);
  };
  const LineClock::duration quarter = kCharacter / 4;
  whole();
  EXPECT_EQ(ExpectedTurnaround(timing), milliseconds(10) - quarter);
  whole();
  EXPECT_EQ(ExpectedTurnaround(timing), milliseconds(10) - 3 * quarter);
  whole();
  EXPECT_EQ(ExpectedTurnaround(timing), milliseconds(10) - 7 * quarter);
  // An answer still coming when looked for ends the run: the next whole one moves a quarter again.
  const LineClock::duration now = ExpectedTurnaround(timing);
  timing.Learn(CMD_ReadStatus, kSent, kStatusAnswer, LastByte(now + kCharacter / 2), false, kBaud);
  EXPECT_EQ(ExpectedTurnaround(timing), now + quarter);
  whole();
  EXPECT_EQ(ExpectedTurnaround(timing), now);
}

}  // namespace
}  // namespace kvn
