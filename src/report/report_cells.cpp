/*
 * Makes the report's table cells and decides how columns align. Each cell keeps its shown text,
 * and its number flag comes from IsPlainNumber, a hand-written check of JSON's number syntax.
 * RightAlignedColumns reads those flags across a group's rows.
 */
#include "report/report_cells.h"

namespace kvn {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Once one non-space character has been found, find_last_not_of cannot return npos.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

ReportCell TextCell(std::string text) { return ReportCell{std::move(text), false}; }

ReportCell NumberCell(std::string text) {
  const bool number = text.empty() || IsPlainNumber(text);
  return ReportCell{std::move(text), number};
}

ReportCell ShownCell(std::string_view text) {
  std::string shown(Trimmed(text));
  const bool number = IsPlainNumber(shown);
  return ReportCell{std::move(shown), number};
}

std::vector<bool> RightAlignedColumns(const ReportGroup& group) {
  // Tables with more than three columns start fully right-aligned and shorter ones fully
  // left-aligned; any non-empty text cell then turns its column left.
  std::vector<bool> right(group.columns.size(), group.columns.size() > 3);
  if (!right.empty()) right[0] = false;
  for (const ReportRow& row : group.rows) {
    for (std::size_t c = 0; c < row.cells.size() && c < right.size(); ++c) {
      if (!row.cells[c].number && !row.cells[c].text.empty()) right[c] = false;
    }
  }
  return right;
}

bool IsPlainNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  // Rejects a text with no digits ("", "-", ".5") and one with a leading zero followed by more
  // digits ("007"); "0" passes. text[digits] is only read once at least one digit has been found.
  if (i == digits || (text[digits] == '0' && i - digits > 1)) return false;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // A dot must be followed by at least one digit, so "12." fails.
    if (i == fraction) return false;
  }
  return i == text.size();
}

}  // namespace kvn
