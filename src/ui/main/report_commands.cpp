/*
 * Runs a report from the menu to the written PDF or printed page. The user entries ask for the
 * note and reference file, then for a path or a printer. WritePdf and Print store the destination,
 * and Start opens a progress dialog and clears the link's read flags. The main window then hands
 * every link result to OnResult, which counts reads and failures into reads_. Once every block has
 * settled, Finish builds the report from the receive buffers and writes or prints it. A set reads_
 * marks a report in progress; Abandon clears it together with the printer and the progress dialog.
 */
#include "ui/main/report_commands.h"

#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <ctime>
#include <mutex>

#include "app/param_file.h"
#include "link/commands.h"
#include "link/exchange_record.h"
#include "link/serial_port.h"
#include "present/format.h"
#include "present/monitor_text.h"
#include "report/report_content.h"
#include "report/report_texts.h"
#include "report_pdf/report_pages.h"
#include "ui/main/report_note_dlg.h"
#include "ui/pages/pmx_sheet.h"

namespace kvn {
namespace {

QString Text(const char* text) { return QString::fromUtf8(text); }

// Failed exchanges in a row, with nothing read, after which the controller counts as silent.
constexpr int kSilentAfter = 3;

}  // namespace

ReportCommands::ReportCommands(QWidget* owner, LinkState& state, MessageSink& messages,
                               const CPMXSheet& sheet, std::function<const LinkStatistics*()> statistics)
    : QObject(owner), owner_(owner), state_(state), messages_(messages), sheet_(sheet),
      statistics_(std::move(statistics)) {}

// progress_ is a QPointer: once the dialog has been deleted it reads null, so it is never deleted
// twice.
ReportCommands::~ReportCommands() { delete progress_; }

// False when the user cancels the note dialog; the outputs are then left untouched.
bool ReportCommands::AskNote(QString* note, QString* reference) {
  ReportNoteDlg dialog(owner_);
  if (dialog.exec() != QDialog::Accepted) return false;
  *note = dialog.note();
  *reference = dialog.referencePath();
  return true;
}

void ReportCommands::WritePdfByUser() {
  // A report already waiting for its reads makes a second request do nothing, without a message.
  if (busy()) return;
  QString note;
  QString reference;
  if (!AskNote(&note, &reference)) return;
  const QString chosen =
      QFileDialog::getSaveFileName(owner_, Text(kReportSaveTitle), QString(), Text(kReportSaveFilter));
  // An empty name means the user cancelled the file dialog.
  if (chosen.isEmpty()) return;
  WritePdf(QString::fromStdString(ReportFilePath(chosen.toStdString())), note, reference);
}

void ReportCommands::PrintByUser() {
  if (busy()) return;
  QString note;
  QString reference;
  if (!AskNote(&note, &reference)) return;
  // Shared, because printer_ must keep the printer until Finish, long after this function has
  // returned.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setPageSize(QPageSize(QPageSize::A4));
  QPrintDialog dialog(printer.get(), owner_);
  if (dialog.exec() != QDialog::Accepted) return;
  Print(std::move(printer), note, reference);
}

void ReportCommands::WritePdf(const QString& path, const QString& note, const QString& reference) {
  path_ = path;
  // path_ set and printer_ empty selects the PDF in Finish; Print does the opposite, so only one
  // destination is ever held.
  printer_.reset();
  Start(note, reference);
}

void ReportCommands::Print(std::shared_ptr<QPrinter> printer, const QString& note, const QString& reference) {
  path_.clear();
  printer_ = std::move(printer);
  Start(note, reference);
}

// Every block is read again as after a failed exchange: the engine's cycle reads them all after
// the next status read, and the pages keep the fields the user changed. A reference file that
// cannot be read stops the report before any of that.
void ReportCommands::Start(const QString& note, const QString& reference) {
  // The reads the report waits for come from the running engine; without it none would settle.
  if (!state_.engineRunning.load()) {
    messages_.showMessage(kReportNoLinkText);
    return;
  }
  reference_.reset();
  if (!reference.isEmpty()) {
    // The file is opened by its local 8-bit name, while the report shows the name as the user gave
    // it.
    const std::string path = QFile::encodeName(reference).toStdString();
    ReportReference read{reference.toStdString(), {}};
    if (const FileOutcome outcome = ReadParameterFile(path, read.set); outcome.fault != FileFault::None) {
      messages_.showMessage(FileFaultText(outcome.fault, reference.toStdString()));
      return;
    }
    reference_ = std::move(read);
  }
  note_ = note;
  failuresInARow_ = 0;
  // From here on busy() is true and OnResult counts the results for this report.
  reads_.emplace();
  state_.ClearReadFlags();
  // The bar runs from 0 to the number of blocks; its value is the count of blocks settled, read or
  // failed.
  progress_ = new QProgressDialog(Text(kReportProgressText), Text(kReportCancelText), 0, ReportReads::kBlocks, owner_);
  progress_->setObjectName(QStringLiteral("reportProgress"));
  // Non-modal, so the window goes on showing results while the reads run; Cancel calls Abandon.
  progress_->setWindowModality(Qt::NonModal);
  progress_->setMinimumDuration(0);
  progress_->setValue(0);
  connect(progress_, &QProgressDialog::canceled, this, &ReportCommands::Abandon);
}

void ReportCommands::OnResult(int code, int flag) {
  if (!reads_) return;
  if (code == CMD_ErrorSIO) {
    const std::string reason = VerdictReasonText(VerdictFor(static_cast<AnswerFault>(state_.lastFailureFault.load())),
                                                 state_.lastFailureDetail.load());
    reads_->NoteFailure(flag, reason);
    // Only failures with nothing read yet count toward silence: three in a row give 1, 2, 3, and
    // the third abandons. Once any block has been read, AnyRead stops the count, and a failure is
    // only noted in reads_.
    if (!reads_->AnyRead() && ++failuresInARow_ >= kSilentAfter) {
      Abandon();
      messages_.showMessage(ReportNoAnswerText(reason));
      return;
    }
  } else if (flag == 1) {
    // A read the engine posted before the report cleared the read flags is not one of its reads:
    // its flag has stayed cleared.
    if (!ReadSinceStart(code)) return;
    failuresInARow_ = 0;
    reads_->NoteRead(code);
    if (code == CMD_ReadStatus) {
      // After a status read, a nonzero code from ReadToPlace is put on the link as the next
      // command; 0 places nothing.
      if (const int read = reads_->ReadToPlace(); read != 0) state_.PlaceCommand(read);
    }
  } else {
    // Other results with a flag other than 1 neither count nor move the bar.
    return;
  }
  if (progress_) progress_->setValue(reads_->Settled());
  if (reads_->Done()) Finish();
}

// Only the four block reads whose flags the report cleared are checked; any other code, status
// included, counts as the report's own.
bool ReportCommands::ReadSinceStart(int code) const {
  switch (code) {
    case CMD_ReadCalibrate: return state_.calibrationRead.load();
    case CMD_ReadRegulate: return state_.regulationRead.load();
    case CMD_ReadSettings: return state_.settingsRead.load();
    case CMD_ReadVersion: return state_.versionRead.load();
    default: return true;
  }
}

// Serves both Cancel and Finish; deleteLater, since it can run inside the progress dialog's own
// canceled signal.
void ReportCommands::Abandon() {
  reads_.reset();
  printer_.reset();
  if (progress_) progress_->deleteLater();
}

// What the report shows comes from the receive buffers, the controller's own bytes: the window
// copies may hold changes the user has not written.
Report ReportCommands::BuildNow() const {
  ReportSources sources;
  sources.createdAt = ReportTimeText(std::time(nullptr));
  // With port number 3 this gives "COM3"; a resolved device name that differs is appended after a
  // dash, and otherwise "COM3" stands alone.
  const std::string port = Sprintf("COM%d", state_.portNumber.load());
  const std::string device = ResolvePortName(port);
  sources.port = device.empty() || device == port ? port : port + " — " + device;
  sources.baudIndex = state_.baudIndex;
  sources.address = state_.deviceAddress;
  sources.pollInterval = state_.pollInterval;
  sources.freeText = note_.toStdString();
  if (sheet_.HasUnwrittenChanges()) sources.remark = kUnwrittenChangesNote;
  {
    // The receive buffers are copied under linkLock. Only blocks read since Start are copied; the
    // rest stay empty and are listed through whyNotRead.
    std::lock_guard lock(state_.linkLock);
    if (reads_->Read(BlockKind::Version)) sources.version = state_.versionData;
    if (reads_->Read(BlockKind::Settings)) sources.settings = state_.settingsRx;
    if (reads_->Read(BlockKind::Regulation)) sources.regulation = state_.regulationRx;
    if (reads_->Read(BlockKind::Calibration)) sources.calibration = state_.calibrationRx;
    if (reads_->Read(BlockKind::Status)) sources.status = state_.statusRx;
  }
  sources.whyNotRead = reads_->Missing();
  sources.reference = reference_;
  // A null from statistics_ leaves the report without a statistics section.
  if (const LinkStatistics* statistics = statistics_()) {
    sources.statistics = ReportStatistics{statistics->Total(), statistics->ByCommand()};
  }
  return BuildReport(sources);
}

void ReportCommands::Finish() {
  // Built before Abandon, because BuildNow needs reads_, which Abandon resets; path_ and printer_
  // are copied for the same reason.
  const Report report = BuildNow();
  const QString path = path_;
  const std::shared_ptr<QPrinter> printer = printer_;
  Abandon();
  if (printer) {
    if (!PaintReport(report, *printer)) {
      messages_.showMessage(ReportWriteFailedText(printer->printerName().toStdString(), "печать не удалась"));
      return;
    }
  } else {
    QString error;
    if (!WriteReportPdf(report, path, &error)) {
      messages_.showMessage(ReportWriteFailedText(path.toStdString(), error.toStdString()));
      return;
    }
  }
  // For a printed report path is empty; the count is the number of blocks the report could not
  // read.
  emit finished(QString::fromStdString(ReportDoneText(path.toStdString(), report.notRead.size())));
}

}  // namespace kvn
