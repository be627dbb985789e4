// The report's comparison with a reference parameter file: the differing block fields in the
// comparison's own columns and texts, in every form.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "report/report_content.h"
#include "report/report_forms.h"

namespace kvn {
namespace {

// Sets only the settings, regulation and calibration blocks, with one non-zero field in each;
// version and status stay unset.
ReportSources ControllerSources() {
  ReportSources sources;
  sources.createdAt = "17.12.2026 10:00:00";
  sources.port = "COM1";
  sources.address = 0x70;
  SettingsBlock settings{};
  settings.lossTime = 12;
  sources.settings = settings;
  RegulationBlock regulation{};
  regulation.startFrequency = 12.5F;
  sources.regulation = regulation;
  CalibrationBlock calibration{};
  calibration.quartzHz = 16000000;
  sources.calibration = calibration;
  return sources;
}

// The controller's blocks as a file would hold them, with connection fields of another station.
ParameterSet SameAsController(const ReportSources& sources) {
  // These connection values are shared by both sets built from it, so here any difference comes
  // from the block fields.
  ParameterSet set;
  set.deviceAddress = 0x21;
  set.portNumber = 4;
  set.baudIndex = 0;
  set.pollInterval = 50;
  set.settings = *sources.settings;
  set.regulation = *sources.regulation;
  set.calibration = *sources.calibration;
  return set;
}

// Returns the first group in the comparison section, or nullptr when there is none;
// OffUnlessAReferenceIsGiven relies on that null.
const ReportGroup* Comparison(const Report& report) {
  const auto found = std::find_if(report.groups.begin(), report.groups.end(),
                                  [](const ReportGroup& group) { return group.section == kComparisonSection; });
  return found == report.groups.end() ? nullptr : &*found;
}

// Flattens a row into its cell texts so that whole rows compare in one EXPECT_EQ.
std::vector<std::string> Texts(const ReportRow& row) {
  std::vector<std::string> texts;
  for (const ReportCell& cell : row.cells) texts.push_back(cell.text);
  return texts;
}

// A reference that differs in a settings field, a regulation field and a calibration constant.
ReportSources WithDifferingReference() {
  // Three differences: lossTime 12 to 30, startFrequency 12.5 to 20, and quartzHz 16000000 to
  // 22118400.
  ReportSources sources = ControllerSources();
  ParameterSet reference = SameAsController(sources);
  reference.settings.lossTime = 30;
  reference.regulation.startFrequency = 20.0F;
  reference.calibration.quartzHz = 22118400;
  sources.reference = ReportReference{"station7.sav", reference};
  return sources;
}

TEST(ReportComparison, ShowsTheDifferingBlockFieldsAsTheComparisonDoes) {
  const ReportSources sources = WithDifferingReference();
  const Report report = BuildReport(sources);
  const ReportGroup* group = Comparison(report);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title, "station7.sav");
  EXPECT_EQ(group->columns, DifferenceColumns(kComparisonControllerHead, kComparisonReferenceHead));

  // The rows are the comparison's own, the connection fields left out: the controller holds none.
  ParameterSet controller = SameAsController(sources);
  // The expected rows repeat the report's own rule of dropping Connection fields; both sets here
  // share those fields, so exactly the three block fields remain.
  FieldDifferences expected;
  for (const FieldDifference& field : CompareParameterSets(controller, sources.reference->set)) {
    if (field.home != FieldHome::Connection) expected.push_back(field);
  }
  ASSERT_EQ(expected.size(), 3U);
  ASSERT_EQ(group->rows.size(), 3U);
  // Row order has to follow CompareParameterSets, because each row is checked against the
  // difference with the same index.
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(Texts(group->rows[r]), DifferenceCells(expected[r]));

  // Read as a customer reads them: the page's labels, values with units, the constant marked.
  EXPECT_EQ(Texts(group->rows[0]),
            (std::vector<std::string>{"Выходы/Адрес", "Состояние выходов", "Время отсутствия связи", "12 сек",
                                      "30 сек"}));
  // Row 2 is the calibration constant, so its label carries kUnitSpecificMark and its reference
  // value carries the Hz unit; row 1 is the regulation start frequency.
  EXPECT_EQ(group->rows[2].cells[2].text, std::string("Частота кварца ") + kUnitSpecificMark);
  EXPECT_EQ(group->rows[2].cells[4].text, "22118400 Гц");
  EXPECT_NE(group->rows[1].cells[2].text.find("СТАРТ"), std::string::npos);
  // The note joins the count to kUnitSpecificNote because a marked constant is among the rows.
  EXPECT_EQ(group->note, DifferenceCountText(3) + "; " + kUnitSpecificNote);
}

TEST(ReportComparison, AnEqualReferenceSaysThereAreNoDifferences) {
  ReportSources sources = ControllerSources();
  sources.reference = ReportReference{"same.sav", SameAsController(sources)};
  const Report report = BuildReport(sources);
  const ReportGroup* group = Comparison(report);
  ASSERT_NE(group, nullptr);
  // An identical reference still produces the group: it has no rows, and its note is
  // kNoDifferencesText.
  EXPECT_TRUE(group->rows.empty());
  EXPECT_EQ(group->note, kNoDifferencesText);
}

TEST(ReportComparison, ABlockNotReadIsNotComparedAndTheNoteSaysSo) {
  ReportSources sources = WithDifferingReference();
  // With the calibration reset, the quartz difference is dropped rather than compared against
  // zero, and the note names that block.
  sources.calibration.reset();
  const Report report = BuildReport(sources);
  const ReportGroup* group = Comparison(report);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->rows.size(), 2U) << "the quartz of a calibration never read is no difference";
  EXPECT_EQ(group->note, DifferenceCountText(2) + "; не сравнивались (не прочитаны): " +
                             ReportBlockName(BlockKind::Calibration));
}

TEST(ReportComparison, OffUnlessAReferenceIsGiven) {
  EXPECT_EQ(Comparison(BuildReport(ControllerSources())), nullptr);
}

TEST(ReportComparison, EveryFormShowsTheSection) {
  const Report report = BuildReport(WithDifferingReference());

  const std::string html = ReportHtml(report);
  // In HTML the section heading, the file name and the note follow one another on consecutive
  // lines.
  EXPECT_NE(html.find("<h2>Сравнение с файлом</h2>\n<h3>station7.sav</h3>\n<p class=\"note\">Различий: 3"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td>Время отсутствия связи</td><td>12 сек</td><td>30 сек</td>"), std::string::npos);

  const std::string markdown = ReportMarkdown(report);
  EXPECT_NE(markdown.find("| Страница | Группа | Поле | Контроллер | Файл |"), std::string::npos) << markdown;
  // Markdown escapes the mark as "\*", so the asterisk is not read as emphasis.
  EXPECT_NE(markdown.find("| Частота кварца \\* | 16000000 Гц | 22118400 Гц |"), std::string::npos) << markdown;

  const nlohmann::json json = nlohmann::json::parse(ReportJson(report));
  // The comparison is expected as the last group, and each JSON row is an array whose index 4 is
  // the reference value.
  const nlohmann::json& group = json["groups"].back();
  EXPECT_EQ(group["section"], kComparisonSection);
  EXPECT_EQ(group["title"], "station7.sav");
  ASSERT_EQ(group["rows"].size(), 3U);
  EXPECT_EQ(group["rows"][0][4], "30 сек");
}

}  // namespace
}  // namespace kvn
