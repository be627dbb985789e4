// Cells of the report's tables: a text, or a number kept as the text the pages show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report.h"

namespace kvn {

ReportCell TextCell(std::string text);
// A number as a page shows it ("12.50", "25"); one that is no plain decimal number stays a text.
// An empty one is a number the session has no value for (JSON writes null).
ReportCell NumberCell(std::string text);
// A cell of a window list: without the padding that aligns it there, a number when it reads as one.
ReportCell ShownCell(std::string_view text);

// The columns a table aligns right: those holding numbers alone (empty cells aside), but never the
// first, which names the rows, nor the values of a short table of labelled values (three columns
// or fewer), which read best beside their labels.
std::vector<bool> RightAlignedColumns(const ReportGroup& group);

// Whether a text is a number as JSON writes one: an optional "-", digits without a leading zero,
// an optional fraction. "12.50" and "-0.00" are; "007", "0x10", "1e3" and "" are not.
bool IsPlainNumber(std::string_view text);

}  // namespace kvn
