// The commissioning report on paper: one table per group, the controller's identity at the head
// of every page and the page's number at its foot. Drawn with Qt's text layout, so the same pages
// go to a PDF file and to a printer.
#pragma once

#include <QPagedPaintDevice>
#include <QString>

#include "report/report.h"

namespace kvn {

// Draws the report onto the device's pages within its page layout; the device is at its first,
// empty page. False when the device cannot be painted on (a file that cannot be written).
bool PaintReport(const Report& report, QPagedPaintDevice& device);

// An A4 PDF file, the fonts embedded. On failure *error says why.
bool WriteReportPdf(const Report& report, const QString& path, QString* error);

}  // namespace kvn
