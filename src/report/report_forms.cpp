/*
 * Turns a built Report into the text of an HTML page, a Markdown document or a JSON object, and
 * picks the format from a name or a file extension. Each writer walks the same order: title,
 * header fields, the list of blocks not read, then the groups, and ends with the identity line. A
 * new section heading starts only when a group's section differs from the one before it. Every
 * text goes through its format's escaper, and the HTML and Markdown tables take right alignment
 * per column from RightAlignedColumns.
 */
#include "report/report_forms.h"

#include <cstdio>

#include "report/report_cells.h"

namespace kvn {
namespace {

// Lowers ASCII letters only and passes other bytes, such as the UTF-8 of Cyrillic, unchanged; that
// is enough for the Latin extensions compared in ReportFormatOfPath: "REPORT.PDF" gives "pdf".
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// --- HTML ---

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A newline becomes <br> so that free text typed over several lines keeps its lines inside a
    // cell or header value; the four markup characters become entities.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
  return out;
}

// Kept inside the page so the HTML file stands alone; the classes head, n, missing, note and
// identity are the ones ReportHtml and HtmlTable write.
constexpr const char* kHtmlStyle =
    "body{font-family:'DejaVu Sans',Arial,sans-serif;font-size:10pt;margin:2em;color:#000}"
    "h1{font-size:15pt;margin-bottom:0.3em}"
    "h2{font-size:12.5pt;margin:1.4em 0 0.3em;border-bottom:1px solid #555}"
    "h3{font-size:10.5pt;margin:0.9em 0 0.3em}"
    "table{border-collapse:collapse;margin-bottom:0.4em}"
    "th,td{border:1px solid #888;padding:2px 6px;text-align:left;vertical-align:top}"
    "th{background:#e6e6e6;font-weight:bold}"
    "td.n{text-align:right}"
    "table.head th{background:none;border:none;padding:1px 12px 1px 0;font-weight:normal;color:#444}"
    "table.head td{border:none;padding:1px 0;font-weight:bold}"
    ".missing{border:2px solid #c00;color:#c00;padding:4px 8px;margin:0.8em 0}"
    ".note{color:#c00;font-style:italic}"
    ".identity{color:#444;margin-top:2em;font-size:9pt}";

void HtmlTable(std::string& out, const ReportGroup& group) {
  out += "<table>\n<tr>";
  for (const std::string& head : group.columns) out += "<th>" + HtmlEscaped(head) + "</th>";
  out += "</tr>\n";
  const std::vector<bool> right = RightAlignedColumns(group);
  for (const ReportRow& row : group.rows) {
    out += "<tr>";
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      // A cell is right-aligned only when its column's flag exists and is set, so a row with more
      // cells than flags writes the extra ones left-aligned.
      out += (c < right.size() && right[c] ? "<td class=\"n\">" : "<td>") + HtmlEscaped(row.cells[c].text) + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
}

// --- Markdown ---

std::string MarkdownEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      // A pipe would end the table cell and a newline would end the table row, so the first is
      // escaped and the second becomes <br>; the other listed characters would otherwise start
      // emphasis, code, links, HTML or headings.
      case '|': out += "\\|"; break;
      case '\\': out += "\\\\"; break;
      case '*': case '_': case '`': case '[': case ']': case '<': case '>': case '#':
        out += '\\';
        out += c;
        break;
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
  return out;
}

void MarkdownTable(std::string& out, const std::vector<std::string>& heads,
                   const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right) {
  out += "|";
  for (const std::string& head : heads) out += " " + MarkdownEscaped(head) + " |";
  out += "\n|";
  // The separator row carries the alignment: "---:|" right-aligns a column. The header table
  // passes no flags, so all of its columns are left-aligned.
  for (std::size_t c = 0; c < heads.size(); ++c) out += c < right.size() && right[c] ? "---:|" : "---|";
  out += "\n";
  for (const auto& row : rows) {
    out += "|";
    for (const std::string& cell : row) out += " " + MarkdownEscaped(cell) + " |";
    out += "\n";
  }
}

// --- JSON ---

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Read as unsigned so that UTF-8 bytes, which are negative where char is signed, do not fall
    // into the below-0x20 branch.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonStrings(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + JsonString(texts[i]);
  return out + "]";
}

std::string JsonCell(const ReportCell& cell) {
  // A number cell with no text is written as null. A number cell whose text IsPlainNumber rejects
  // stays a string, so only texts it accepts are written bare. Text cells are always strings.
  if (cell.number && cell.text.empty()) return "null";
  if (!cell.number || !IsPlainNumber(cell.text)) return JsonString(cell.text);
  return cell.text;
}

}  // namespace

std::optional<ReportFormat> ReportFormatNamed(std::string_view name) {
  // Matches exact lowercase names only; "htm" is accepted by ReportFormatOfPath alone.
  if (name == "html") return ReportFormat::Html;
  if (name == "md") return ReportFormat::Markdown;
  if (name == "json") return ReportFormat::Json;
  if (name == "pdf") return ReportFormat::Pdf;
  return std::nullopt;
}

std::optional<ReportFormat> ReportFormatOfPath(std::string_view path) {
  // Only the last path component is searched for a dot, so a dot in a directory name does not
  // count: "станция.v2/отчёт" has no extension and gives no format.
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A leading dot marks a hidden name rather than an extension, so ".pdf" alone gives no format.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = Lower(name.substr(dot + 1));
  if (extension == "htm") return ReportFormat::Html;
  return ReportFormatNamed(extension);
}

std::string ReportHtml(const Report& report) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                    HtmlEscaped(report.title) + "</title>\n<style>" + kHtmlStyle +
                    "</style>\n</head>\n<body>\n<h1>" + HtmlEscaped(report.title) + "</h1>\n<table class=\"head\">\n";
  for (const ReportField& field : report.header) {
    out += "<tr><th>" + HtmlEscaped(field.label) + "</th><td>" + HtmlEscaped(field.value) + "</td></tr>\n";
  }
  out += "</table>\n";
  if (!report.notRead.empty()) {
    out += "<div class=\"missing\"><b>Не прочитано из контроллера:</b><ul>\n";
    for (const std::string& line : report.notRead) out += "<li>" + HtmlEscaped(line) + "</li>\n";
    out += "</ul></div>\n";
  }
  // Points at the previous group's section inside report.groups, which stays unchanged during the
  // walk. A heading is written whenever the section changes, so groups of one section must be
  // adjacent to share one heading.
  const std::string* section = nullptr;
  for (const ReportGroup& group : report.groups) {
    if (section == nullptr || *section != group.section) {
      section = &group.section;
      out += "<h2>" + HtmlEscaped(group.section) + "</h2>\n";
    }
    out += "<h3>" + HtmlEscaped(group.title) + "</h3>\n";
    if (!group.note.empty()) out += "<p class=\"note\">" + HtmlEscaped(group.note) + "</p>\n";
    // A group with no rows gets its title and note but no empty table.
    if (!group.rows.empty()) HtmlTable(out, group);
  }
  out += "<p class=\"identity\">" + HtmlEscaped(report.identity) + "</p>\n</body>\n</html>\n";
  return out;
}

std::string ReportMarkdown(const Report& report) {
  std::string out = "# " + MarkdownEscaped(report.title) + "\n\n";
  std::vector<std::vector<std::string>> header;
  for (const ReportField& field : report.header) header.push_back({field.label, field.value});
  MarkdownTable(out, {"Параметр", "Значение"}, header, {});
  if (!report.notRead.empty()) {
    out += "\n**Не прочитано из контроллера:**\n\n";
    for (const std::string& line : report.notRead) out += "- " + MarkdownEscaped(line) + "\n";
  }
  const std::string* section = nullptr;
  for (const ReportGroup& group : report.groups) {
    if (section == nullptr || *section != group.section) {
      section = &group.section;
      out += "\n## " + MarkdownEscaped(group.section) + "\n";
    }
    out += "\n### " + MarkdownEscaped(group.title) + "\n\n";
    if (!group.note.empty()) out += "*" + MarkdownEscaped(group.note) + "*\n\n";
    // A group without rows keeps its title and note but writes no table, as in the HTML.
    if (group.rows.empty()) continue;
    std::vector<std::vector<std::string>> rows;
    for (const ReportRow& row : group.rows) {
      std::vector<std::string> texts;
      for (const ReportCell& cell : row.cells) texts.push_back(cell.text);
      rows.push_back(std::move(texts));
    }
    MarkdownTable(out, group.columns, rows, RightAlignedColumns(group));
  }
  out += "\n" + MarkdownEscaped(report.identity) + "\n";
  return out;
}

std::string ReportJson(const Report& report) {
  std::string out = "{\n  \"title\": " + JsonString(report.title) + ",\n  \"header\": [";
  // Built by hand: each array item after the first is preceded by a comma, so no trailing comma is
  // left.
  for (std::size_t i = 0; i < report.header.size(); ++i) {
    const ReportField& field = report.header[i];
    out += std::string(i ? "," : "") + "\n    {\"label\": " + JsonString(field.label) +
           ", \"value\": " + JsonString(field.value) + "}";
  }
  out += "\n  ],\n  \"identity\": " + JsonString(report.identity) + ",\n  \"notRead\": " +
         JsonStrings(report.notRead) + ",\n  \"groups\": [";
  for (std::size_t g = 0; g < report.groups.size(); ++g) {
    const ReportGroup& group = report.groups[g];
    out += std::string(g ? "," : "") + "\n    {\n      \"section\": " + JsonString(group.section) +
           ",\n      \"title\": " + JsonString(group.title) + ",\n      \"columns\": " +
           JsonStrings(group.columns) + ",\n      \"rows\": [";
    for (std::size_t r = 0; r < group.rows.size(); ++r) {
      out += std::string(r ? "," : "") + "\n        [";
      const auto& cells = group.rows[r].cells;
      for (std::size_t c = 0; c < cells.size(); ++c) out += (c ? ", " : "") + JsonCell(cells[c]);
      out += "]";
    }
    // An empty rows array closes on the same line as its "[", giving "rows": [].
    out += group.rows.empty() ? "]" : "\n      ]";
    if (!group.note.empty()) out += ",\n      \"note\": " + JsonString(group.note);
    out += "\n    }";
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace kvn
