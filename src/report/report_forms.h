// The report written out: HTML (one file with its styles inside), Markdown and JSON. The PDF is
// made with Qt (report_pdf).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/report.h"

namespace kvn {

enum class ReportFormat { Html, Markdown, Json, Pdf };

// "html", "md", "json", "pdf".
std::optional<ReportFormat> ReportFormatNamed(std::string_view name);
// By the file name's extension, in any case: .html or .htm, .md, .json, .pdf.
std::optional<ReportFormat> ReportFormatOfPath(std::string_view path);

std::string ReportHtml(const Report& report);
std::string ReportMarkdown(const Report& report);
// Numbers as JSON numbers, texts as strings, in the report's order.
std::string ReportJson(const Report& report);

}  // namespace kvn
