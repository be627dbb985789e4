/*
 * Checks the trend view's lookups and texts. NearestSample finds the ring index closest to a time,
 * and TrendSeriesTable names six channels and the frequency, each in its own colour. TrendValue
 * picks value or current by unit. The readout, clock text, log file name and log messages are
 * formatted from a sample and a zone offset in minutes.
 */
#include "present/trend_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace kvn {
namespace {

TrendSample At(std::int64_t timeMs) {
  TrendSample sample{};
  sample.timeMs = timeMs;
  return sample;
}

TEST(NearestSample, PicksTheClosestTimeAndTheEarlierOnATie) {
  TrendRing ring(8);
  EXPECT_EQ(NearestSample(ring, 0), std::nullopt);
  for (std::int64_t t : {1000, 1250, 1500, 2000}) ring.Push(At(t));
  struct Case {
    std::int64_t timeMs;
    std::size_t index;
  };
  // Ties go to the earlier sample: 1125 lies midway between 1000 and 1250 and gives index 0, while
  // 1126 gives 1. Times outside the kept span give the end indexes.
  for (const Case& c : {Case{0, 0}, Case{1000, 0}, Case{1124, 0}, Case{1125, 0}, Case{1126, 1},
                        Case{1500, 2}, Case{1749, 2}, Case{1751, 3}, Case{99999, 3}}) {
    EXPECT_EQ(NearestSample(ring, c.timeMs), c.index) << c.timeMs;
  }
}

TEST(NearestSample, FollowsTheRingOnceItHasWrapped) {
  TrendRing ring(3);
  for (std::int64_t t = 0; t < 7; ++t) ring.Push(At(t * 100));  // keeps 400, 500, 600
  EXPECT_EQ(NearestSample(ring, 0), 0u);
  // Indexes count from the oldest kept sample, so 540, nearest 500, is index 1.
  EXPECT_EQ(NearestSample(ring, 540), 1u);
  EXPECT_EQ(NearestSample(ring, 700), 2u);
}

TEST(TrendSeriesTable, SixChannelsAndTheFrequencyEachInItsOwnColour) {
  const auto series = TrendSeriesTable();
  EXPECT_STREQ(series[0].name, "Канал 1");
  EXPECT_STREQ(series[5].name, "Канал 6");
  EXPECT_STREQ(series[kFrequencySeries].name, "Частота ПЧ");
  std::set<std::array<int, 3>> colours;
  for (const TrendSeries& s : series) colours.insert({s.colour.red, s.colour.green, s.colour.blue});
  // A set of colour triples as large as the table shows no two series share a colour.
  EXPECT_EQ(colours.size(), series.size());
}

TEST(TrendValue, TheUnitChoosesValueOrCurrentButNeverTouchesTheFrequency) {
  TrendSample sample = At(0);
  sample.values[2] = 3.5f;
  sample.currents[2] = 11.0f;
  sample.frequency = 48.0f;
  EXPECT_EQ(TrendValue(sample, 2, TrendUnit::Physical), 3.5);
  EXPECT_EQ(TrendValue(sample, 2, TrendUnit::Current), 11.0);
  // The frequency series gives the same value whatever the unit.
  EXPECT_EQ(TrendValue(sample, kFrequencySeries, TrendUnit::Physical), 48.0);
  EXPECT_EQ(TrendValue(sample, kFrequencySeries, TrendUnit::Current), 48.0);
}

TEST(TrendReadout, LocalClockTimeThenTheVisibleSeries) {
  TrendSample sample = At(1797433387250);  // 2026-12-16 15:03:07.250 UTC
  for (int c = 0; c < kTrendChannels; ++c) {
    sample.values[c] = static_cast<float>(c) + 0.5f;
    sample.currents[c] = static_cast<float>(c) + 4.25f;
  }
  sample.frequency = 49.5f;
  std::array<bool, kTrendSeriesCount> visible{};
  visible.fill(true);
  visible[1] = false;
  // Series follow table order and leave out hidden ones, so К2 is missing. Channels show three
  // decimals and the frequency two with its unit. The clock is the sample time shifted by 180
  // minutes.
  EXPECT_EQ(TrendReadout(sample, TrendUnit::Physical, visible, 180),
            "18:03:07.250  К1 0.500  К3 2.500  К4 3.500  К5 4.500  К6 5.500  F 49.50 Гц");
  visible.fill(false);
  visible[0] = true;
  EXPECT_EQ(TrendReadout(sample, TrendUnit::Current, visible, -60), "14:03:07.250  К1 4.250");
  // Time zero shifted back one minute wraps to the previous day's 23:59.
  EXPECT_EQ(TrendClockText(0, -1), "23:59:00.000");
  // The log file name uses the shifted date and time.
  EXPECT_EQ(SuggestedLogName(1797433387250, 180), "kvn-20261216-180307.csv");
}

TEST(LogMessages, NameTheFileTheReasonAndTheRowsKept) {
  // The error code maps to a Russian reason. Write failures and lost links also state how many
  // rows were kept.
  EXPECT_EQ(LogOpenFailedText("/tmp/x/a.csv", std::make_error_code(std::errc::no_such_file_or_directory)),
            "Не удалось создать файл /tmp/x/a.csv: папка не существует.");
  EXPECT_EQ(LogWriteFailedText("a.csv", 12, std::make_error_code(std::errc::no_space_on_device)),
            "Запись в файл a.csv остановлена: на диске нет места.\nСохранено строк: 12.");
  EXPECT_EQ(LogLinkLostText("a.csv", 40),
            "Связь с контроллером потеряна.\nВсе строки, записанные до обрыва, сохранены в файле a.csv "
            "(строк: 40).\nЗапись продолжится, когда связь восстановится.");
}

}  // namespace
}  // namespace kvn
