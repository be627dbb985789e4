/*
 * Stands in for the Qt drawing: both calls only report why this build cannot write a PDF.
 */
#include "kvnctl/report_pdf_file.h"

namespace kvn::cli {

std::string ReportPdfUnavailable() {
  return "this kvnctl is built without Qt, which draws the PDF: write the report as .html and print "
         "that, or use the Linux kvnctl or the window";
}

// The report and path go unused.
std::string WriteReportPdfFile(const Report&, const std::string&) { return ReportPdfUnavailable(); }

}  // namespace kvn::cli
