// The report as a PDF file, where kvnctl is built with Qt's GUI module; a build without it (the
// Windows kvnctl.exe) says so.
#pragma once

#include <string>

#include "report/report.h"

namespace kvn::cli {

// Empty when this kvnctl can draw a PDF, else why not; asked before the controller is read.
std::string ReportPdfUnavailable();
// Empty on success, else why the file was not written.
std::string WriteReportPdfFile(const Report& report, const std::string& path);

}  // namespace kvn::cli
