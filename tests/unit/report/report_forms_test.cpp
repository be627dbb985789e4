// The report's text forms: JSON keeps numbers and texts apart, HTML and Markdown keep any typed
// text from breaking their markup, and a missing block is said in every form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/report_forms.h"

namespace kvn {
namespace {

// The header value holds a quote, angle brackets, a newline, a pipe and an ampersand, which
// exercise every form's escaping. The groups give a row with a mix of number and text cells, a
// group with only a note, and a number cell left empty.
Report Sample() {
  Report report;
  report.title = "Отчёт";
  report.header = {{"Объект, исполнитель", "Насосная \"Север\" <2>\nИванов | & Ко"}};
  report.identity = "KVN5412-27ds, ПО 1.03";
  report.notRead = {"Калибровочные константы: Нет ответа"};
  report.groups.push_back(ReportGroup{"Выходы/Адрес", "Контроль выходов:", {"Выход", "Норма", "Код", "Тип"},
                                      {ReportRow{{{"1", true}, {"700", true}, {"0x0100", false}, {"5", true}}},
                                       ReportRow{{{"2", true}, {"", true}, {"7", true}, {"", false}}}},
                                      {}});
  report.groups.push_back(ReportGroup{"Калибровка", "Калибровочные константы", {}, {}, "Не прочитано"});
  report.groups.push_back(ReportGroup{"Статистика обмена", "Статистика обмена", {"Команда", "Мин., мс"},
                                      {ReportRow{{{"Всего", false}, {"", true}}}}, {}});
  return report;
}

TEST(ReportForms, JsonHasNumbersAsNumbersAndTextsAsStrings) {
  const nlohmann::json json = nlohmann::json::parse(ReportJson(Sample()));
  EXPECT_EQ(json["header"][0]["value"], "Насосная \"Север\" <2>\nИванов | & Ко");
  EXPECT_EQ(json["notRead"][0], "Калибровочные константы: Нет ответа");
  const auto& rows = json["groups"][0]["rows"];
  // A cell flagged as a number becomes a JSON number, while "0x0100", flagged as text, stays a
  // string.
  EXPECT_TRUE(rows[0][1].is_number());
  EXPECT_EQ(rows[0][1], 700);
  EXPECT_EQ(rows[0][2], "0x0100");
  EXPECT_EQ(json["groups"][1]["note"], "Не прочитано");
  EXPECT_TRUE(json["groups"][1]["rows"].empty());
  // An empty cell flagged as a number becomes null, not 0 and not "".
  EXPECT_TRUE(json["groups"][2]["rows"][0][1].is_null()) << "a number the session has none of";
}

TEST(ReportForms, HtmlIsOneFileAndEscapesTypedText) {
  const std::string html = ReportHtml(Sample());
  // The page has no external stylesheet and no script, so the single file is the whole report.
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  // The quote and the angle brackets become entities, the newline becomes <br>, and the pipe is
  // left alone.
  EXPECT_NE(html.find("Насосная &quot;Север&quot; &lt;2&gt;<br>Иванов | &amp; Ко"), std::string::npos);
  EXPECT_NE(html.find("<li>Калибровочные константы: Нет ответа</li>"), std::string::npos);
  // Numbers align right in a column of numbers alone, never in the first one.
  EXPECT_NE(html.find("<tr><td>1</td><td class=\"n\">700</td><td>0x0100</td><td class=\"n\">5</td></tr>"),
            std::string::npos)
      << html;
  // Each section heads its groups once.
  EXPECT_NE(html.find("<h2>Выходы/Адрес</h2>\n<h3>Контроль выходов:</h3>"), std::string::npos);
}

TEST(ReportForms, MarkdownKeepsTablesWhole) {
  const std::string markdown = ReportMarkdown(Sample());
  // Markdown escapes the angle brackets and the pipe with a backslash and turns the newline into
  // <br>, so the header stays one table row; the quotes and the ampersand stay as typed.
  EXPECT_NE(markdown.find("| Объект, исполнитель | Насосная \"Север\" \\<2\\><br>Иванов \\| & Ко |"),
            std::string::npos)
      << markdown;
  // The alignment row marks the columns right-aligned in HTML as ---: and the rest as ---.
  EXPECT_NE(markdown.find("| Выход | Норма | Код | Тип |\n|---|---:|---|---:|\n| 1 | 700 | 0x0100 | 5 |\n"),
            std::string::npos)
      << markdown;
  EXPECT_NE(markdown.find("- Калибровочные константы: Нет ответа"), std::string::npos);
  // A group's note is written in italics.
  EXPECT_NE(markdown.find("*Не прочитано*"), std::string::npos);
}

TEST(ReportForms, FormatByNameOrExtension) {
  struct Case {
    const char* path;
    std::optional<ReportFormat> format;
  };
  // The extension is matched case-insensitively on the file name alone: dots in directory names
  // are ignored, and a bare ".pdf" has no extension.
  for (const Case& c : {Case{"a.html", ReportFormat::Html}, Case{"a.HTM", ReportFormat::Html},
                        Case{"отчёт.md", ReportFormat::Markdown}, Case{"dir.v2/a.json", ReportFormat::Json},
                        Case{"a.Pdf", ReportFormat::Pdf}, Case{"a.txt", std::nullopt},
                        Case{"dir.pdf/report", std::nullopt}, Case{".pdf", std::nullopt}}) {
    EXPECT_EQ(ReportFormatOfPath(c.path), c.format) << c.path;
  }
  // Names match a format's short name, so "md" is accepted and "markdown" is not.
  EXPECT_EQ(ReportFormatNamed("md"), ReportFormat::Markdown);
  EXPECT_EQ(ReportFormatNamed("markdown"), std::nullopt);
}

}  // namespace
}  // namespace kvn
