// kvnctl report against the simulator: what a customer reads in the PDF and the HTML is what the
// pages show, on a Russian desktop too, and a block the controller does not give is named.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "desktop_locale.h"
#include "present/page_titles.h"
#include "present/roles.h"
#include "sim/simulator.h"

namespace kvn::test {
namespace {

using Json = nlohmann::json;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The texts of an HTML file, one element's text a line, with the entities the report uses undone.
std::string HtmlTexts(const std::string& html) {
  // Characters inside <...> are dropped and each '>' adds a newline, so "<td>a</td><td>b</td>"
  // gives "\na\n\nb\n\n", each cell on its own line.
  std::string text;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') {
      inTag = false;
      text += '\n';
    }
  }
  // &amp; comes last so that "&amp;lt;" becomes the text "&lt;" and not "<"; each search resumes
  // one past the previous match.
  for (const auto& [entity, character] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), character);
  }
  return text;
}

// The text holds `cell` whole: between line ends or spaces (pdftotext puts neighbouring cells of
// a row on one line), never as a part of a longer word or number ("25.0" is not in "25.000").
bool HasCell(const std::string& text, const std::string& cell) {
  // '\f' counts as a boundary because pdftotext ends each page with it.
  const auto boundary = [](char c) { return c == '\n' || c == ' ' || c == '\f'; };
  for (std::size_t at = text.find(cell); at != std::string::npos; at = text.find(cell, at + 1)) {
    const std::size_t end = at + cell.size();
    // A match counts only with a boundary on both sides: in "25.000" the "25.0" is followed by '0'
    // and is skipped.
    if ((at == 0 || boundary(text[at - 1])) && (end == text.size() || boundary(text[end]))) return true;
  }
  return false;
}

class ReportTest : public ::testing::Test {
 protected:
  // The simulator runs with default options and lives as long as the fixture; only the folder is
  // removed in TearDown.
  void SetUp() override {
    char pattern[] = "/tmp/kvnctl-report-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    simulator_ = std::make_unique<sim::Simulator>(sim::SimOptions{});
    std::string error;
    ASSERT_TRUE(simulator_->start(&error)) << error;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The output file goes into the test folder; options come after the file, and the format follows
  // the file's extension.
  ChildResult Report(const std::string& file, std::vector<std::string> options = {}) {
    std::vector<std::string> arguments{"--port", simulator_->devicePath(), "report", Path(file)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ChildProcess child(KVNCTL_PATH, arguments);
    EXPECT_TRUE(child.started());
    return child.Wait();
  }

  // pdftotext writes the PDF's text as UTF-8 to standard output ("-"), with a '\f' after each
  // page; an empty PDFTOTEXT_PATH fails the test here.
  std::string PdfText(const std::string& file) {
    EXPECT_NE(std::string(PDFTOTEXT_PATH), "") << "pdftotext is missing: run scripts/install-deps";
    ChildProcess child(PDFTOTEXT_PATH, {"-enc", "UTF-8", Path(file), "-"});
    const ChildResult result = child.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::unique_ptr<sim::Simulator> simulator_;
};

// The factory set with the live values held still: channel 1 at its 4 mA code, input 12 at 50 Hz.
TEST_F(ReportTest, TheFactorySetReadsAsThePagesShowItInPdfAndHtmlOnEveryDesktop) {
  // Drift is frozen so the live values read the same in every report the loop makes.
  sim::Device& device = simulator_->device();
  device.freezeDrift(true);
  device.setChannelRaw(0, 0x0CCC);
  device.setFreqClock(1000000);
  device.setFreqInput(0, 10000, 1);

  const std::vector<std::string> titles = {
      kSettingsPageTitle, kOutputStatesGroup, kOutputMonitoringGroup, kDacGroup, kAddressGroup,
      kRegulationPageTitle, kControlModeGroup, kAnalogInputsGroup, kDiscreteOutputsGroup, kContactorGroup,
      kDriveGroup, kDiscreteInputsGroup, kCalibrationPageTitle, kCalibrationGroup, kQuartzGroup,
      "Состояние контроллера", "Авария и выходы", "Статус", "Измерительные каналы и выходы", "Входы",
      "Статистика обмена", "Обмен за сеанс"};
  // As the pages and the lists show them: the quartz, the start frequency, channel 1's end value
  // and start code, roles by their names, the current and a measured frequency.
  const std::vector<std::string> values = {"1.03", "15.07.001", "0x70", "22118400", "25.0", "10.00", "0x0CCC",
                                           AnalogRoleItems().at(1), ControlModeItems().at(1), OutputRoleItems().at(1),
                                           "4.000", "50.000", "Ошибок нет.", "Насосная №3, Иванов"};
  // Each pass writes both reports under the desktop locale that DesktopLocale holds while it
  // lives.
  for (const char* locale : {"C", "ru_RU.UTF-8"}) {
    const DesktopLocale desktop(locale);
    const ChildResult pdf = Report("station.pdf", {"--note", "Насосная №3, Иванов"});
    ASSERT_EQ(pdf.exitCode, 0) << locale << ": " << pdf.err;
    const ChildResult html = Report("station.html", {"--note", "Насосная №3, Иванов"});
    ASSERT_EQ(html.exitCode, 0) << locale << ": " << html.err;

    const std::string pdfText = PdfText("station.pdf");
    const std::string htmlText = HtmlTexts(ReadFile(Path("station.html")));
    for (const auto& [form, text] : {std::pair{"PDF", pdfText}, {"HTML", htmlText}}) {
      for (const std::string& title : titles) EXPECT_TRUE(HasCell(text, title)) << locale << ", " << form << ": " << title;
      for (const std::string& value : values) EXPECT_TRUE(HasCell(text, value)) << locale << ", " << form << ": " << value;
      // Numbers keep a decimal point under every locale: "4,000" or "25,0" would be the Russian
      // comma leaking in.
      EXPECT_EQ(text.find("4,000"), std::string::npos) << locale << ", " << form;
      EXPECT_EQ(text.find("25,0"), std::string::npos) << locale << ", " << form;
    }
    // Every page names the controller and its number.
    EXPECT_NE(pdfText.find("KVN5412-27ds, ПО 1.03, серийный № 15.07.001, адрес 0x70"), std::string::npos);
    EXPECT_NE(pdfText.find("Стр. 1 из "), std::string::npos);
    // pdftotext ends each page with '\f', so the page count equals the '\f' count, and the
    // identity line must show up once per page.
    const std::size_t pages = std::count(pdfText.begin(), pdfText.end(), '\f');
    std::size_t identities = 0;
    for (std::size_t at = pdfText.find("серийный № 15.07.001"); at != std::string::npos;
         at = pdfText.find("серийный № 15.07.001", at + 1))
      ++identities;
    EXPECT_GE(pages, 2U);
    EXPECT_EQ(identities, pages);
  }
}

TEST_F(ReportTest, ABlockTheControllerDoesNotGiveIsNamedAndTheRestIsWritten) {
  // Only the calibration read goes unanswered; all other reads succeed.
  simulator_->faults().add(sim::FaultRule{sim::FaultKind::Silence, "read-calibration"});
  const ChildResult result = Report("station.json");
  // Exit code 3 with a written file: the report is there without the unread block.
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.err.find("written without what could not be read: calibration (CMD_ReadCalibrate: no answer"),
            std::string::npos)
      << result.err;

  const Json report = Json::parse(ReadFile(Path("station.json")));
  EXPECT_EQ(report["notRead"], Json::array({"Калибровочные константы: Нет ответа"}));
  bool calibrationNoted = false;
  int tables = 0;
  for (const Json& group : report["groups"]) {
    if (group["title"] == kCalibrationGroup) {
      EXPECT_TRUE(group["rows"].empty());
      EXPECT_EQ(group["note"], "Не прочитано из контроллера: Нет ответа");
      calibrationNoted = true;
    }
    // No quartz group at all may appear, not even an empty one.
    EXPECT_NE(group["title"], kQuartzGroup);
    if (!group["rows"].empty()) ++tables;
    if (group["title"] == kDriveGroup) {
      // JSON rows hold numbers, so 25.0 compares as a number, not as text.
      EXPECT_EQ(group["rows"][3][1], 25.0);
    }
  }
  EXPECT_TRUE(calibrationNoted);
  // The other 15 groups all come with their rows.
  EXPECT_EQ(tables, 15) << "every other group is there with its rows";
}

TEST_F(ReportTest, AControllerThatNeverAnswersGetsNoReport) {
  // A rule with no request name silences every request.
  simulator_->faults().add(sim::FaultRule{sim::FaultKind::Silence});
  const ChildResult result = Report("station.html");
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.err.find("no report written"), std::string::npos) << result.err;
  // A run where nothing can be read leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(Path("station.html")));
}

// A backup of the simulator with two fields changed: the loss time (settings, byte 1 after the
// 376 bytes before the settings in the file) and the quartz (calibration, bytes 96..99 after 276).
std::string BackupWithTwoChanges(const std::string& device, const std::string& file) {
  // The backup file is patched in place: fstream opened in|out does not truncate it.
  ChildProcess backup(KVNCTL_PATH, {"--port", device, "backup", file});
  EXPECT_TRUE(backup.started());
  const ChildResult result = backup.Wait();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
  // Byte 377 holds the loss time; 77 differs from the simulator's 10, as the comparison row shows.
  bytes.seekp(376 + 1);
  bytes.put(static_cast<char>(77));
  bytes.seekp(276 + 96);
  // Four bytes, lowest first: 0x40, 0x42, 0x0F, 0x00 is 0x000F4240.
  bytes.put(static_cast<char>(0x40)).put(static_cast<char>(0x42)).put(static_cast<char>(0x0F)).put(0);  // 1000000
  return file;
}

TEST_F(ReportTest, ACompareFileAddsExactlyTheFieldsThatDiffer) {
  const std::string reference = BackupWithTwoChanges(simulator_->devicePath(), Path("ref.sav"));
  const ChildResult result = Report("x.html", {"--compare", reference});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const std::string html = ReadFile(Path("x.html"));
  // The comparison section starts at its heading; the substring from there holds only its table.
  const std::size_t section = html.find("<h2>Сравнение с файлом</h2>");
  ASSERT_NE(section, std::string::npos) << html;
  const std::string comparison = html.substr(section);
  const std::string texts = HtmlTexts(comparison);
  EXPECT_TRUE(HasCell(texts, reference));
  EXPECT_TRUE(HasCell(texts, "Различий: 2; * — константы одного контроллера")) << texts;
  std::size_t rows = 0;
  // One head row and one row for each difference: 3 rows for two changed fields.
  for (std::size_t at = comparison.find("<tr>"); at != std::string::npos; at = comparison.find("<tr>", at + 1)) ++rows;
  EXPECT_EQ(rows, 3U) << "the heads and two fields: " << texts;
  EXPECT_NE(comparison.find("<td>Время отсутствия связи</td><td>10 сек</td><td>77 сек</td>"), std::string::npos)
      << comparison;
  EXPECT_NE(comparison.find("<td>Частота кварца *</td><td>22118400 Гц</td><td>1000000 Гц</td>"), std::string::npos)
      << comparison;

  // Without --compare the report has no such section.
  ASSERT_EQ(Report("plain.html").exitCode, 0);
  EXPECT_EQ(ReadFile(Path("plain.html")).find("Сравнение с файлом"), std::string::npos);
}

TEST_F(ReportTest, AReferenceThatCannotServeEndsTheRunBeforeTheLineIsUsed) {
  const std::string odd = Path("odd.sav");
  // 451 zero bytes, a length no backup has.
  std::ofstream(odd, std::ios::binary) << std::string(451, '\0');
  struct Case {
    std::string file;
    std::string said;
  };
  // A file of the wrong size and a file that does not exist: each ends with exit code 2 and its
  // own message, and writes no report.
  for (const Case& bad : {Case{odd, odd + " has 451 bytes"}, Case{Path("none.sav"), "cannot read " + Path("none.sav")}}) {
    const ChildResult result = Report("x.html", {"--compare", bad.file});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find(bad.said), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(Path("x.html")));
  }
  // An empty log shows the reference was checked before the controller got any request.
  EXPECT_TRUE(simulator_->log().entries().empty()) << "the controller was asked nothing";
}

}  // namespace
}  // namespace kvn::test
