// The commissioning report as a document: a header naming the controller and the session, then
// groups of labelled rows, each a small table. Every text in it is one the window shows, made by the
// same functions; the renderers (HTML, Markdown, JSON, PDF) only lay it out.
#pragma once

#include <string>
#include <vector>

namespace kvn {

// One cell. A number keeps the text the pages show ("12.50"); JSON writes it as a number, the
// other forms as that text.
struct ReportCell {
  std::string text;
  bool number = false;
};

struct ReportRow {
  std::vector<ReportCell> cells;
};

// One table. `columns` are its column heads; a group that could not be filled has no rows and
// says why in `note`.
struct ReportGroup {
  std::string section;  // the page or view it comes from: "Калибровка", "Состояние контроллера"
  std::string title;    // the group as that page names it: "Калибровочные константы"
  std::vector<std::string> columns;
  std::vector<ReportRow> rows;
  std::string note;
};

struct ReportField {
  std::string label;
  std::string value;
};

struct Report {
  std::string title;
  std::vector<ReportField> header;
  // Firmware, serial number and address on one line, for the head of every printed page.
  std::string identity;
  // The blocks that could not be read, each with the reason: "Калибровка: Нет ответа".
  std::vector<std::string> notRead;
  std::vector<ReportGroup> groups;
};

}  // namespace kvn
