// The report's content: what it says of each block, and what it says when a block is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>

#include "link/commands.h"
#include "report/report_cells.h"
#include "report/report_content.h"

namespace kvn {
namespace {

// Every block is present, each with a few non-zero fields that the checks below look up.
ReportSources FullSources() {
  ReportSources sources;
  sources.createdAt = "17.12.2026 10:00:00";
  sources.port = "COM1 — /dev/ttyUSB0";
  sources.address = 0x2F;
  sources.version = VersionBlock{1, 3, 15, 7, 1};
  SettingsBlock settings{};
  settings.lossTime = 12;
  settings.norm[2] = 700;
  sources.settings = settings;
  RegulationBlock regulation{};
  regulation.analogRoles[1] = 0x25;
  regulation.startFrequency = 12.5F;
  sources.regulation = regulation;
  CalibrationBlock calibration{};
  calibration.channels[0] = ChannelCalibration{0x0100, 0x0400, 2.5F, 10.0F, 0x0010, 0xFFC0};
  calibration.quartzHz = 16000000;
  sources.calibration = calibration;
  StatusBlock status{};
  status.measurements[0] = Measurement{0x0300, 7.25F};
  sources.status = status;
  return sources;
}

// Finds the first group with the given title, or nullptr, so each lookup is asserted before it is
// dereferenced.
const ReportGroup* Group(const Report& report, const std::string& title) {
  const auto found = std::find_if(report.groups.begin(), report.groups.end(),
                                  [&](const ReportGroup& group) { return group.title == title; });
  return found == report.groups.end() ? nullptr : &*found;
}

// The cell beside the row whose first cell reads `label`.
const ReportCell* Beside(const ReportGroup& group, const std::string& label, std::size_t column = 1) {
  for (const ReportRow& row : group.rows) {
    if (!row.cells.empty() && row.cells[0].text == label && column < row.cells.size()) return &row.cells[column];
  }
  return nullptr;
}

TEST(ReportContent, NamesTheControllerAndShowsEveryBlockAsThePagesDo) {
  const Report report = BuildReport(FullSources());
  EXPECT_TRUE(report.notRead.empty());
  // VersionBlock{1, 3, 15, 7, 1} appears as firmware 1.03 and serial 15.07.001, and the address is
  // written as uppercase hex.
  EXPECT_EQ(report.identity, "KVN5412-27ds, ПО 1.03, серийный № 15.07.001, адрес 0x2F");

  const ReportGroup* loss = Group(report, "Состояние выходов:");
  ASSERT_NE(loss, nullptr);
  ASSERT_NE(Beside(*loss, "Время отсутствия связи"), nullptr);
  EXPECT_EQ(Beside(*loss, "Время отсутствия связи")->text, "12");
  EXPECT_TRUE(Beside(*loss, "Время отсутствия связи")->number);
  EXPECT_EQ(Beside(*loss, "При отсутствии связи: выходы 1-6")->text, "X X X X X X");

  const ReportGroup* monitoring = Group(report, "Контроль выходов:");
  ASSERT_NE(monitoring, nullptr);
  // norm[2] appears in the row labelled "3": array index 2 is shown as the 1-based row 3, in
  // column 3.
  EXPECT_EQ(Beside(*monitoring, "3", 3)->text, "700");

  const ReportGroup* analog = Group(report, "Аналоговые входы ( 4-20 mA )");
  ASSERT_NE(analog, nullptr);
  // The role code set at analogRoles[1] shows by name in the row labelled "2".
  EXPECT_EQ(Beside(*analog, "2")->text, "Частота ПЧ*");
  const ReportGroup* drive = Group(report, "Преобразователь частоты (ПЧ):");
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(Beside(*drive, "Частота \"СТАРТ\"")->text, "12.5");
  EXPECT_EQ(Beside(*drive, "Частота \"СТАРТ\"", 2)->text, "Гц");

  const ReportGroup* calibration = Group(report, "Калибровочные константы");
  ASSERT_NE(calibration, nullptr);
  const std::vector<ReportCell>& channel1 = calibration->rows.at(0).cells;
  // The sums trace as 2.50 plus 10.00 giving 12.50, and 0x0100 plus 0x0400 giving 0x0500; the hex
  // cells are marked as not numbers.
  EXPECT_EQ(channel1.at(1).text, "2.50");
  EXPECT_EQ(channel1.at(2).text, "0x0100");
  EXPECT_FALSE(channel1.at(2).number);
  EXPECT_EQ(channel1.at(3).text, "12.50");
  EXPECT_EQ(channel1.at(4).text, "0x0500");
  EXPECT_EQ(channel1.at(5).text, "0010");  // hexadecimal: never taken for the number 10
  EXPECT_FALSE(channel1.at(5).number);
  EXPECT_EQ(Beside(*Group(report, "Частота кварца"), "Частота кварца")->text, "16000000");

  const ReportGroup* channels = Group(report, "Измерительные каналы и выходы");
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(channels->rows.at(0).cells.at(0).text, "1  -- ( 4-20 mA)");
  EXPECT_EQ(channels->rows.at(0).cells.at(1).text, "7.25");
  // 0x300 - 0x100 = 0x200, which is half of 0x400, so the current is 4 + 8 = 12.000.
  EXPECT_EQ(channels->rows.at(0).cells.at(4).text, "12.000");  // 4 + 16 * (0x300 - 0x100) / 0x400
  EXPECT_TRUE(channels->note.empty());
}

TEST(ReportContent, NumbersKeepTheirPointUnderACommaLocale) {
  // The test is skipped where the locale is not installed; under a comma locale the numbers must
  // still be written with a point.
  if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "ru_RU.UTF-8 is not generated here";
  const Report report = BuildReport(FullSources());
  // The C locale is restored before the checks, so a failing assertion does not leave the comma
  // locale set for later tests.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(Group(report, "Калибровочные константы")->rows.at(0).cells.at(1).text, "2.50");
  EXPECT_EQ(Beside(*Group(report, "Преобразователь частоты (ПЧ):"), "Частота \"СТАРТ\"")->text, "12.5");
}

TEST(ReportContent, AMissingBlockIsNamedWithItsReasonAndTheRestStays) {
  ReportSources sources = FullSources();
  sources.calibration.reset();
  sources.whyNotRead[BlockKind::Calibration] = "Нет ответа";
  const Report report = BuildReport(sources);

  ASSERT_EQ(report.notRead.size(), 1U);
  // A notRead entry is the block name, a colon, and the reason taken from whyNotRead.
  EXPECT_EQ(report.notRead[0], "Калибровочные константы: Нет ответа");
  const ReportGroup* calibration = Group(report, "Калибровочные константы");
  ASSERT_NE(calibration, nullptr);
  EXPECT_TRUE(calibration->rows.empty());
  EXPECT_EQ(calibration->note, "Не прочитано из контроллера: Нет ответа");
  // The quartz group exists only when the calibration was read, unlike the calibration group,
  // which stays with a note.
  EXPECT_EQ(Group(report, "Частота кварца"), nullptr);
  // The currents need the calibration: they are left empty rather than computed from zeros.
  const ReportGroup* channels = Group(report, "Измерительные каналы и выходы");
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(channels->rows.at(0).cells.at(4).text, "");
  EXPECT_NE(channels->note.find("калибровка не прочитана"), std::string::npos);
  // The other blocks are all there.
  EXPECT_NE(Group(report, "Контроль выходов:"), nullptr);
  EXPECT_NE(Group(report, "Дискретные входы"), nullptr);
  EXPECT_NE(Group(report, "Статус"), nullptr);
}

TEST(ReportContent, WithoutVersionOrStatusTheReportSaysSo) {
  ReportSources sources = FullSources();
  sources.version.reset();
  sources.status.reset();
  const Report report = BuildReport(sources);
  // Without a reason in whyNotRead, each missing block gets the default "не прочитан", in the
  // order version then status.
  EXPECT_EQ(report.notRead, (std::vector<std::string>{"Версия и серийный номер: не прочитан",
                                                      "Состояние (статус): не прочитан"}));
  EXPECT_EQ(report.identity, "KVN5412-27ds, ПО не прочитана, серийный № не прочитан, адрес 0x2F");
  EXPECT_EQ(Group(report, "Статус"), nullptr);
  EXPECT_NE(Group(report, "Контроль выходов:"), nullptr);
}

TEST(ReportContent, StatisticsPerCommandAndInTotal) {
  ReportSources sources = FullSources();
  // Even with no statistics, the last group carries a note saying so.
  EXPECT_FALSE(BuildReport(sources).groups.back().note.empty()) << "no statistics: the report says so";

  LinkFigures status;
  status.exchanges = 40;
  status.good = 39;
  // 40 exchanges, 39 of them good, and one NoAnswer verdict.
  status.byVerdict[static_cast<std::size_t>(ExchangeVerdict::NoAnswer)] = 1;
  status.times = ResponseTimes{12000, 13100, 15000, 16400};
  // The per-command figures are keyed by command code; those rows come first, and the total comes
  // last.
  sources.statistics = ReportStatistics{status, {{CMD_ReadStatus, status}}};
  const Report report = BuildReport(sources);
  const ReportGroup& statistics = report.groups.back();
  EXPECT_EQ(statistics.section, "Статистика обмена");
  ASSERT_EQ(statistics.rows.size(), 2U);
  EXPECT_EQ(statistics.rows[0].cells.at(0).text, "CMD_ReadStatus");
  EXPECT_EQ(statistics.rows[1].cells.at(0).text, "Всего");
  EXPECT_EQ(statistics.rows[1].cells.at(1).text, "40");
  EXPECT_TRUE(statistics.rows[1].cells.at(1).number);
  // The second response time, 13100, is shown as 13.1 in cell 12.
  EXPECT_EQ(statistics.rows[1].cells.at(12).text, "13.1");
  // The last cell is the share of good exchanges: 39 / 40 = 97.5.
  EXPECT_EQ(statistics.rows[1].cells.back().text, "97.5");
}

TEST(ReportCells, PlainNumbers) {
  struct Case {
    const char* text;
    bool number;
  };
  // A plain number is an optional minus, then digits without a leading zero unless the number is
  // zero, then an optional fraction with digits on both sides of the point. Hex, exponents, a
  // comma, a leading space and "007" are all rejected.
  for (const Case& c : {Case{"0", true}, Case{"25", true}, Case{"12.50", true}, Case{"-0.00", true},
                        Case{"0.125", true}, Case{"", false}, Case{"-", false}, Case{"007", false},
                        Case{"0x10", false}, Case{"1e3", false}, Case{"1.", false}, Case{".5", false},
                        Case{"12,5", false}, Case{" 1", false}, Case{"FFC0", false}}) {
    EXPECT_EQ(IsPlainNumber(c.text), c.number) << '"' << c.text << '"';
  }
  // ShownCell trims leading spaces and decides the number flag from the trimmed text.
  EXPECT_EQ(ShownCell("     1   Авария").text, "1   Авария");
  EXPECT_TRUE(ShownCell("  7").number);
}

}  // namespace
}  // namespace kvn
