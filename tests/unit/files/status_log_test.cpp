/*
 * Tests the status log: UTC timestamps with milliseconds, header and row text in CSV and JSON
 * Lines, StatusLogWriter and WriteTrendLog. StatusLogWriter opens and truncates a file, writes the
 * header, then flushes each row as it is written. WriteTrendLog writes a whole TrendRing to a file
 * at once. Row text is checked under each desktop locale, so the decimal point must not depend on
 * the locale.
 */
#include "app/status_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "tests/support/under_locale.h"
#include "tests/unit/files/file_fixtures.h"

namespace kvn {
namespace {

// Reads in binary so the text is compared exactly as written, line endings included.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Channel c gets value 1.25 + c and current 4.5 + c. The inputs 0x1081 print as 4225 and the
// outputs 0x21 as 33.
TrendSample Sample(std::int64_t timeMs) {
  TrendSample sample{};
  sample.timeMs = timeMs;
  for (int c = 0; c < kTrendChannels; ++c) {
    sample.values[c] = 1.25f + static_cast<float>(c);
    sample.currents[c] = 4.5f + static_cast<float>(c);
  }
  sample.frequency = 49.996f;
  sample.inputs = 0x1081;
  sample.outputs = 0x21;
  sample.alarm = 3;
  return sample;
}

TEST(IsoTimestamp, UtcWithMilliseconds) {
  struct Case {
    std::int64_t timeMs;
    const char* text;
  };
  // -1 ms gives the last millisecond of 1969, so negative times round down rather than toward
  // zero.
  for (const Case& c : {
           Case{0, "1970-01-01T00:00:00.000Z"},
           Case{1, "1970-01-01T00:00:00.001Z"},
           Case{951868799999, "2000-02-29T23:59:59.999Z"},
           Case{1797433200250, "2026-12-16T15:00:00.250Z"},
           Case{-1, "1969-12-31T23:59:59.999Z"},
       }) {
    EXPECT_EQ(IsoTimestamp(c.timeMs), c.text) << c.timeMs;
  }
}

using StatusLogUnderLocale = test::UnderLocale;

TEST_P(StatusLogUnderLocale, CsvHeaderAndRowWithDecimalPoints) {
  EXPECT_EQ(LogHeader(LogFormat::Csv),
            "time,ch1,ch2,ch3,ch4,ch5,ch6,ch1_mA,ch2_mA,ch3_mA,ch4_mA,ch5_mA,ch6_mA,"
            "inputs,outputs,alarm,vfd_hz\n");
  // Channels print with three decimals and the frequency with two, so 49.996 rounds to 50.00.
  EXPECT_EQ(LogRow(Sample(1797433200250), LogFormat::Csv),
            "2026-12-16T15:00:00.250Z,1.250,2.250,3.250,4.250,5.250,6.250,"
            "4.500,5.500,6.500,7.500,8.500,9.500,4225,33,3,50.00\n");
}

TEST_P(StatusLogUnderLocale, JsonLineNamesTheCsvColumns) {
  EXPECT_EQ(LogHeader(LogFormat::JsonLines), "");
  EXPECT_EQ(LogRow(Sample(0), LogFormat::JsonLines),
            "{\"time\":\"1970-01-01T00:00:00.000Z\",\"ch1\":1.250,\"ch2\":2.250,\"ch3\":3.250,"
            "\"ch4\":4.250,\"ch5\":5.250,\"ch6\":6.250,\"ch1_mA\":4.500,\"ch2_mA\":5.500,"
            "\"ch3_mA\":6.500,\"ch4_mA\":7.500,\"ch5_mA\":8.500,\"ch6_mA\":9.500,\"inputs\":4225,"
            "\"outputs\":33,\"alarm\":3,\"vfd_hz\":50.00}\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, StatusLogUnderLocale, testing::ValuesIn(test::kDesktopLocales),
                         test::LocaleTestName);

// A controller's float may hold anything; a spreadsheet gets an empty cell, JSON a null.
TEST(LogRow, ValuesThatAreNoNumbersStayEmpty) {
  TrendSample sample = Sample(0);
  sample.values[0] = std::numeric_limits<float>::quiet_NaN();
  sample.frequency = std::numeric_limits<float>::infinity();
  const std::string csv = LogRow(sample, LogFormat::Csv);
  // The NaN in ch1 leaves an empty cell right after the time, and the infinite frequency leaves
  // the row ending right after the alarm.
  EXPECT_NE(csv.find(".000Z,,2.250,"), std::string::npos) << csv;
  EXPECT_TRUE(csv.ends_with(",3,\n")) << csv;
  const std::string json = LogRow(sample, LogFormat::JsonLines);
  EXPECT_NE(json.find("\"ch1\":null,"), std::string::npos) << json;
  EXPECT_TRUE(json.ends_with("\"vfd_hz\":null}\n")) << json;
}

TEST(StatusLogWriter, EachRowIsInTheFileAsSoonAsItIsWritten) {
  test::TempDir dir;
  const std::string path = dir / "log.csv";
  test::WriteText(path, "an older file\nwith two lines\n");
  StatusLogWriter writer;
  std::error_code why;
  ASSERT_TRUE(writer.Open(path, LogFormat::Csv, why)) << why.message();
  // Open has replaced the older two lines with the header alone.
  EXPECT_EQ(ReadText(path), LogHeader(LogFormat::Csv));
  ASSERT_TRUE(writer.Write(Sample(0), why));
  ASSERT_TRUE(writer.Write(Sample(250), why));
  // Read while the writer still holds the file open, as after a crash.
  EXPECT_EQ(ReadText(path), LogHeader(LogFormat::Csv) + LogRow(Sample(0), LogFormat::Csv) +
                                LogRow(Sample(250), LogFormat::Csv));
  EXPECT_EQ(writer.rows(), 2u);
  EXPECT_EQ(writer.path(), path);
}

TEST(StatusLogWriter, AFileThatCannotBeCreatedSaysWhy) {
  test::TempDir dir;
  StatusLogWriter writer;
  std::error_code why;
  EXPECT_FALSE(writer.Open(dir / "missing/log.csv", LogFormat::Csv, why));
  EXPECT_EQ(why, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(LogFileErrorText(why), "папка не существует");
  EXPECT_EQ(LogFileErrorText(std::make_error_code(std::errc::no_space_on_device)), "на диске нет места");
}

#ifndef _WIN32
// The writer learns of a full disk at the row's flush, not at the close.
TEST(StatusLogWriter, AFullDiskStopsTheRowAndSaysWhy) {
  // /dev/full can be opened, but every write to it fails for lack of space.
  if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
  StatusLogWriter writer;
  std::error_code why;
  // The CSV header is the first write and already fails, so Open reports the failure.
  EXPECT_FALSE(writer.Open("/dev/full", LogFormat::Csv, why));
  EXPECT_EQ(why, std::errc::no_space_on_device);
  ASSERT_TRUE(writer.Open("/dev/full", LogFormat::JsonLines, why)) << "no header to write";
  EXPECT_FALSE(writer.Write(Sample(0), why));
  EXPECT_EQ(why, std::errc::no_space_on_device);
  EXPECT_EQ(writer.rows(), 0u);
}
#endif

TEST(WriteTrendLog, TheWholeRingOldestFirst) {
  test::TempDir dir;
  // The ring holds three samples. Five pushes at 0 to 1000 ms keep the last three, 500, 750 and
  // 1000, which are written oldest first.
  TrendRing ring(3);
  for (std::int64_t t = 0; t < 5; ++t) ring.Push(Sample(t * 250));
  const std::string path = dir / "trend.csv";
  // WriteTrendLog returns an error code; a false code means the file was written.
  ASSERT_FALSE(WriteTrendLog(path, ring, LogFormat::Csv));
  EXPECT_EQ(ReadText(path), LogHeader(LogFormat::Csv) + LogRow(Sample(500), LogFormat::Csv) +
                                LogRow(Sample(750), LogFormat::Csv) +
                                LogRow(Sample(1000), LogFormat::Csv));
  EXPECT_EQ(WriteTrendLog(dir / "no/trend.csv", ring, LogFormat::Csv),
            std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace kvn
