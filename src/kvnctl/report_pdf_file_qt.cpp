#include <QGuiApplication>
#include <QString>
#include <memory>

#include "kvnctl/report_pdf_file.h"
#include "report_pdf/report_pages.h"

namespace kvn::cli {

std::string ReportPdfUnavailable() { return {}; }

// Qt lays the pages out with its fonts, which need a GUI application; the offscreen platform
// needs no display.
std::string WriteReportPdfFile(const Report& report, const std::string& path) {
  std::unique_ptr<QGuiApplication> application;
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 3;
    static char name[] = "kvnctl";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    application = std::make_unique<QGuiApplication>(argc, argv);
  }
  QString error;
  if (WriteReportPdf(report, QString::fromStdString(path), &error)) return {};
  return error.toStdString();
}

}  // namespace kvn::cli
