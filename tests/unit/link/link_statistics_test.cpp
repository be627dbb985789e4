// Link statistics from exchange records: counts by verdict and command, the good share, and the
// response time figures.
#include "link/link_statistics.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/commands.h"

namespace kvn {
namespace {

// Builds a record with only the fields LinkStatistics reads. A negative responseMicros marks an
// exchange with no measured response time.
ExchangeRecord Exchange(int command, ExchangeVerdict verdict, std::int64_t responseMicros) {
  ExchangeRecord record;
  record.command = command;
  record.verdict = verdict;
  record.responseMicros = responseMicros;
  return record;
}

// byVerdict is indexed by the verdict's enum value.
std::uint64_t Count(const LinkFigures& figures, ExchangeVerdict verdict) {
  return figures.byVerdict[static_cast<std::size_t>(verdict)];
}

// Five exchanges over three commands. The Crc exchange's 7000 µs is the minimum, so times from
// failed exchanges count too, while the two exchanges timed -1 add no time.
TEST(LinkStatisticsTest, CountsByVerdictPerCommandAndInTotal) {
  LinkStatistics statistics;
  statistics.Add(Exchange(CMD_ReadStatus, ExchangeVerdict::Good, 9000));
  statistics.Add(Exchange(CMD_ReadStatus, ExchangeVerdict::Good, 11000));
  statistics.Add(Exchange(CMD_ReadStatus, ExchangeVerdict::NoAnswer, -1));
  statistics.Add(Exchange(CMD_ReadSettings, ExchangeVerdict::Crc, 7000));
  statistics.Add(Exchange(CMD_Reboot, ExchangeVerdict::Sent, -1));

  const LinkFigures total = statistics.Total();
  EXPECT_EQ(total.exchanges, 5u);
  EXPECT_EQ(total.good, 2u);
  EXPECT_EQ(Count(total, ExchangeVerdict::Good), 2u);
  EXPECT_EQ(Count(total, ExchangeVerdict::NoAnswer), 1u);
  EXPECT_EQ(Count(total, ExchangeVerdict::Crc), 1u);
  EXPECT_EQ(Count(total, ExchangeVerdict::Sent), 1u);
  // Sent exchanges are left out of the share: 2 good out of the 4 judged exchanges gives 0.5.
  EXPECT_DOUBLE_EQ(total.goodShare(), 0.5) << "the reboot was neither good nor failed";
  ASSERT_TRUE(total.times);
  EXPECT_EQ(total.times->min, 7000);
  EXPECT_EQ(total.times->max, 11000);

  const std::map<int, LinkFigures> byCommand = statistics.ByCommand();
  ASSERT_EQ(byCommand.size(), 3u);
  EXPECT_EQ(byCommand.begin()->first, CMD_ReadStatus) << "in rising code";
  const LinkFigures& status = byCommand.at(CMD_ReadStatus);
  EXPECT_EQ(status.exchanges, 3u);
  EXPECT_EQ(status.good, 2u);
  EXPECT_EQ(status.times->min, 9000);
  // A command whose exchanges all lack a time has no times at all, rather than zeros.
  EXPECT_FALSE(byCommand.at(CMD_Reboot).times) << "no response time was seen for it";
  // With no judged exchange the share is 0 rather than a division by zero.
  EXPECT_DOUBLE_EQ(byCommand.at(CMD_Reboot).goodShare(), 0.0);

  // Reset clears both the totals and the per-command map.
  statistics.Reset();
  EXPECT_EQ(statistics.Total().exchanges, 0u);
  EXPECT_FALSE(statistics.Total().times);
  EXPECT_TRUE(statistics.ByCommand().empty());
}

// The median and p95 use nearest rank, the value at position ceil(p·n) in sorted order. For {300,
// 100} that is rank ceil(1) = 1, giving 100, and rank ceil(1.9) = 2, giving 300. For 1..100 the
// ranks are 50 and 95. With 20 times, p95 is rank 19, so a single slow answer shows only in max.
// Input order doesn't matter, as the reversed list shows.
TEST(LinkStatisticsTest, MedianAndP95AreTheNearestRanks) {
  std::vector<std::int64_t> oneToHundredReversed;
  for (std::int64_t t = 100; t >= 1; --t) oneToHundredReversed.push_back(t);
  std::vector<std::int64_t> oneSlowInTwenty(19, 1000);
  oneSlowInTwenty.push_back(900000);
  struct Case {
    const char* what;
    std::vector<std::int64_t> times;
    ResponseTimes expected;
  };
  const Case cases[] = {
      {"one time", {1234}, {1234, 1234, 1234, 1234}},
      {"two times", {300, 100}, {100, 100, 300, 300}},
      {"1..100 in reverse", oneToHundredReversed, {1, 50, 95, 100}},
      {"one slow answer in twenty", oneSlowInTwenty, {1000, 1000, 1000, 900000}},
  };
  for (const Case& c : cases) {
    LinkStatistics statistics;
    for (std::int64_t t : c.times) statistics.Add(Exchange(CMD_ReadStatus, ExchangeVerdict::Good, t));
    const std::optional<ResponseTimes> figures = statistics.Total().times;
    ASSERT_TRUE(figures) << c.what;
    EXPECT_EQ(figures->min, c.expected.min) << c.what;
    EXPECT_EQ(figures->median, c.expected.median) << c.what;
    EXPECT_EQ(figures->p95, c.expected.p95) << c.what;
    EXPECT_EQ(figures->max, c.expected.max) << c.what;
  }
}

// Long times share buckets: the figures are within 1/1024 of the true ones, and stay ordered
// however many exchanges come.
TEST(LinkStatisticsTest, LongTimesAreCloseAndOrdered) {
  LinkStatistics statistics;
  // 100000 exchanges of 20.000 .. 119.999 ms, spread evenly.
  for (std::int64_t n = 0; n < 100000; ++n) {
    // 7919 shares no factor with 100000, so n·7919 mod 100000 takes each value 0..99999 once. The
    // exact median is rank 50000, which is 69999, and the exact p95 is rank 95000, which is
    // 114999.
    statistics.Add(Exchange(CMD_ReadStatus, ExchangeVerdict::Good, 20000 + (n * 7919) % 100000));
  }
  const ResponseTimes times = *statistics.Total().times;
  EXPECT_EQ(times.min, 20000);
  EXPECT_EQ(times.max, 119999);
  EXPECT_NEAR(double(times.median), 69999.0, 69999.0 / 1024);
  EXPECT_NEAR(double(times.p95), 114999.0, 114999.0 / 1024);
  EXPECT_LE(times.min, times.median);
  EXPECT_LE(times.median, times.p95);
  EXPECT_LE(times.p95, times.max);
}

// VerdictFor maps each AnswerFault to its ExchangeVerdict one to one.
TEST(LinkStatisticsTest, EveryAnswerFaultHasItsVerdict) {
  const std::pair<AnswerFault, ExchangeVerdict> cases[] = {
      {AnswerFault::None, ExchangeVerdict::Good},
      {AnswerFault::NoAnswer, ExchangeVerdict::NoAnswer},
      {AnswerFault::Short, ExchangeVerdict::Short},
      {AnswerFault::BadCrc, ExchangeVerdict::Crc},
      {AnswerFault::OtherAddress, ExchangeVerdict::WrongAddress},
      {AnswerFault::Exception, ExchangeVerdict::Exception},
      {AnswerFault::Garbage, ExchangeVerdict::Garbage},
      {AnswerFault::Echo, ExchangeVerdict::UnexpectedEcho},
  };
  // The fault is printed as its number, since the enum has no stream output.
  for (const auto& [fault, verdict] : cases) EXPECT_EQ(VerdictFor(fault), verdict) << int(fault);
}

}  // namespace
}  // namespace kvn
