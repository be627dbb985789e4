// kvnctl's words for exchanges and statistics.
#include "present/exchange_text.h"

#include <gtest/gtest.h>

#include "link/commands.h"
#include "link/frames.h"

namespace kvn {
namespace {

// Builds a CMD_ReadStatus record whose request is a real read-holding frame to 0x70 for 0x39
// registers from 0; the verdict and the answer come from the caller.
ExchangeRecord StatusRead(ExchangeVerdict verdict, std::vector<std::uint8_t> answer) {
  ExchangeRecord record;
  record.command = CMD_ReadStatus;
  record.requestLength = static_cast<std::uint16_t>(BuildRequest(record.request.data(), 0x70, kReadHolding, 0, 0x39));
  std::copy(answer.begin(), answer.end(), record.answer.begin());
  record.answerLength = static_cast<std::uint16_t>(answer.size());
  record.verdict = verdict;
  return record;
}

// TimeOfDayText takes wall microseconds and a UTC offset in seconds, drops the sub-millisecond
// part, and wraps across midnight both ways. One millisecond past 23:59:59.999 at -5 h is
// 19:00:00.000, and time 0 at -1 h is 23:00. Response microseconds print as ms with three
// decimals; a negative time prints "-".
TEST(ExchangeTextTest, TimesOfDayAndResponseTimes) {
  // 2026-12-16 23:59:59.999 UTC.
  constexpr std::int64_t kLate = 1'797'465'599'999'000;
  EXPECT_EQ(TimeOfDayText(kLate, 0), "23:59:59.999");
  EXPECT_EQ(TimeOfDayText(kLate + 999, 0), "23:59:59.999") << "milliseconds are cut, not rounded up";
  EXPECT_EQ(TimeOfDayText(kLate, 3 * 3600), "02:59:59.999") << "Moscow is past midnight";
  EXPECT_EQ(TimeOfDayText(kLate + 1000, -5 * 3600), "19:00:00.000");
  EXPECT_EQ(TimeOfDayText(0, -3600), "23:00:00.000") << "before 1970 in local time";

  EXPECT_EQ(ResponseTimeText(12345), "12.345 ms");
  EXPECT_EQ(ResponseTimeText(1), "0.001 ms");
  EXPECT_EQ(ResponseTimeText(-1), "-");
}

// The detail is appended where a verdict has one: the foreign address, or the exception code. For
// Crc the expected CRC is recomputed from the answer and shown low byte first.
TEST(ExchangeTextTest, VerdictsSayWhatCame) {
  ExchangeRecord wrongAddress = StatusRead(ExchangeVerdict::WrongAddress, {0x71});
  wrongAddress.detail = 0x71;
  ExchangeRecord exception = StatusRead(ExchangeVerdict::Exception, {0x70, 0x83, 0x02});
  exception.detail = 2;
  // 70 03 02 12 34 goes with the CRC C9 38 (low byte first).
  const std::vector<std::uint8_t> spoilt = {0x70, 0x03, 0x02, 0x12, 0x34, 0xC9, 0x00};
  const std::pair<ExchangeRecord, std::string> cases[] = {
      {StatusRead(ExchangeVerdict::Good, {0x70}), "good"},
      {StatusRead(ExchangeVerdict::NoAnswer, {}), "no answer"},
      {StatusRead(ExchangeVerdict::Short, {0x70, 0x03}), "short answer"},
      {StatusRead(ExchangeVerdict::Crc, spoilt), "CRC error, expected C9 38"},
      {wrongAddress, "answer from another address, 0x71"},
      {exception, "exception 2"},
      {StatusRead(ExchangeVerdict::UnexpectedEcho, {0x70, 0x03}), "echo of the request"},
      {StatusRead(ExchangeVerdict::Garbage, {0x00}), "garbage on the line"},
      {StatusRead(ExchangeVerdict::Sent, {}), "sent"},
  };
  for (const auto& [record, text] : cases) EXPECT_EQ(VerdictText(record), text);
}

// The line holds the time, the command name, the decoded request (0x39 registers shows as count
// 57), the verdict, the response time, the request after ">" and the answer after "<"; the answer
// part is dropped when nothing came.
TEST(ExchangeTextTest, TheMonitorLineCarriesTimeCommandRequestVerdictAndBothFrames) {
  ExchangeRecord record = StatusRead(ExchangeVerdict::Short, {0x70, 0x03, 0x72});
  record.wallMicros = 1'797'465'599'999'000;
  record.responseMicros = 4500;
  const std::string line = ExchangeLine(record, 0);
  EXPECT_EQ(line.rfind("23:59:59.999 CMD_ReadStatus", 0), 0u) << line;
  EXPECT_NE(line.find("fn 3 reg 0x0000 count 57"), std::string::npos) << line;
  EXPECT_NE(line.find("short answer"), std::string::npos) << line;
  EXPECT_NE(line.find("4.500 ms"), std::string::npos) << line;
  EXPECT_NE(line.find("> 70 03 00 00 00 39 "), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 12), "  < 70 03 72") << line;

  const std::string silent = ExchangeLine(StatusRead(ExchangeVerdict::NoAnswer, {}), 0);
  EXPECT_EQ(silent.find(" < "), std::string::npos) << "nothing came: " << silent;
}

// Sent records count as sent without answer rather than as failures. The percentage is good over
// the exchanges that awaited an answer: 1 of 4 − 1 gives 33.3 %. CMD_Reboot has none, so it shows
// no percentage and no response line. Only failure kinds that occurred are listed, and the last
// argument, 3, becomes the final uncounted line.
TEST(ExchangeTextTest, StatisticsListTotalThenEachCommandWithOnlyTheFailuresThatHappened) {
  LinkStatistics statistics;
  ExchangeRecord good = StatusRead(ExchangeVerdict::Good, {});
  good.responseMicros = 10000;
  statistics.Add(good);
  statistics.Add(StatusRead(ExchangeVerdict::NoAnswer, {}));
  statistics.Add(StatusRead(ExchangeVerdict::UnexpectedEcho, {0x70, 0x03}));
  ExchangeRecord reboot = StatusRead(ExchangeVerdict::Sent, {});
  reboot.command = CMD_Reboot;
  statistics.Add(reboot);

  const std::vector<std::string> lines = StatisticsLines(statistics.Total(), statistics.ByCommand(), 3);
  const std::vector<std::string> expected = {
      "total: 4 exchanges, 1 good (33.3 %), 1 sent without answer",
      "  failures: no answer 1, echo 1",
      "  response: min 10.000 ms, median 10.000 ms, p95 10.000 ms, max 10.000 ms",
      "CMD_ReadStatus: 3 exchanges, 1 good (33.3 %)",
      "  failures: no answer 1, echo 1",
      "  response: min 10.000 ms, median 10.000 ms, p95 10.000 ms, max 10.000 ms",
      "CMD_Reboot: 1 exchanges, 0 good, 1 sent without answer",
      "  failures: none",
      "3 exchanges were not counted: the monitor fell behind",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace kvn
