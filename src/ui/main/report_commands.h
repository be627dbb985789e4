// The main window's commissioning report: "Отчёт..." writes it as a PDF, "Печать..." sends it to
// a printer. Both read every block of the controller again first, with progress and without
// holding up the window, so the report shows the controller as it is at that moment; a block that
// cannot be read is named in the report. Asked for, the report also compares the controller's
// blocks with a parameter file, which is read before anything else.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/messages.h"
#include "link/link_state.h"
#include "link/link_statistics.h"
#include "report/report_content.h"
#include "report/report_reads.h"

class QPrinter;
class QProgressDialog;
class QWidget;

namespace kvn {

class CPMXSheet;
struct Report;

class ReportCommands : public QObject {
  Q_OBJECT

 public:
  // `statistics` gives the traffic monitor's statistics, or nullptr while it has not recorded.
  ReportCommands(QWidget* owner, LinkState& state, MessageSink& messages, const CPMXSheet& sheet,
                 std::function<const LinkStatistics*()> statistics);
  ~ReportCommands() override;

  // The menu items: ask for the free text and the file (or the printer), then make the report.
  void WritePdfByUser();
  void PrintByUser();

  // Reads the blocks, then writes the PDF to `path`; `note` is the header's free text; `reference`
  // a parameter file to compare with, or empty for none.
  void WritePdf(const QString& path, const QString& note, const QString& reference = QString());
  // Reads the blocks, then prints on `printer`, which must live until the report is done.
  void Print(std::shared_ptr<QPrinter> printer, const QString& note, const QString& reference = QString());

  bool busy() const { return reads_.has_value(); }

  // The main window hands on every link result it has handled.
  void OnResult(int code, int flag);

 signals:
  // The report is written or printed; text says where, for the poll line.
  void finished(const QString& text);

 private:
  void Start(const QString& note, const QString& reference);
  void Finish();
  void Abandon();
  Report BuildNow() const;
  bool ReadSinceStart(int code) const;
  bool AskNote(QString* note, QString* reference);

  QWidget* owner_;
  LinkState& state_;
  MessageSink& messages_;
  const CPMXSheet& sheet_;
  std::function<const LinkStatistics*()> statistics_;

  // While a report waits for its reads.
  std::optional<ReportReads> reads_;
  QString note_;
  std::optional<ReportReference> reference_;
  QString path_;                       // empty: the report goes to printer_
  std::shared_ptr<QPrinter> printer_;
  QPointer<QProgressDialog> progress_;
  int failuresInARow_ = 0;
};

}  // namespace kvn
