/*
 * Turns each status read into a timed trend sample and pushes it into the ring; while a log is
 * open, the sample is also written to the file. A failed write stops the log and reports the path
 * and the rows written. Starting and stopping emit loggingChanged, which BindLogAction ties to a
 * menu item's check mark. The trends window is created on first request and held through a guarded
 * pointer.
 */
#include "ui/trends/trend_recorder.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>

#include "present/trend_texts.h"
#include "ui/trends/trends_dlg.h"

namespace kvn {

TrendRecorder::TrendRecorder(QWidget* owner, MessageSink& messages)
    : QObject(owner), owner_(owner), messages_(messages) {}

TrendRecorder::~TrendRecorder() { delete trends_; }

void TrendRecorder::OnStatusRead(const StatusBlock& status, const CalibrationBlock* calibration) {
  Record(TrendSampleOf(status, calibration, QDateTime::currentMSecsSinceEpoch()));
}

void TrendRecorder::Record(const TrendSample& sample) {
  // A read ends any break, so the next link error is reported again.
  breakReported_ = false;
  ring_.Push(sample);
  if (log_.isOpen()) {
    std::error_code why;
    if (!log_.Write(sample, why)) {
      // Path and row count are taken before StopLog closes the writer.
      const std::string path = log_.path();
      const std::uint64_t rows = log_.rows();
      StopLog();
      messages_.showMessage(LogWriteFailedText(path, rows, why));
    }
  }
  emit sampleAdded();
}

void TrendRecorder::OnLinkError() {
  if (!log_.isOpen() || breakReported_) return;
  breakReported_ = true;
  messages_.showMessage(LogLinkLostText(log_.path(), log_.rows()));
}

bool TrendRecorder::StartLog(const std::string& path) {
  std::error_code why;
  const bool started = log_.Open(path, LogFormat::Csv, why);
  if (!started) messages_.showMessage(LogOpenFailedText(path, why));
  // A new log starts with no break reported, so the first link error during it is reported.
  breakReported_ = false;
  emit loggingChanged(started);
  return started;
}

void TrendRecorder::StopLog() {
  log_.Close();
  emit loggingChanged(false);
}

void TrendRecorder::ToggleLogByUser() {
  if (log_.isOpen()) {
    StopLog();
    return;
  }
  const QDateTime now = QDateTime::currentDateTime();
  const QString suggested =
      QString::fromStdString(SuggestedLogName(now.toMSecsSinceEpoch(), now.offsetFromUtc() / 60));
  const QString path = QFileDialog::getSaveFileName(owner_, QString::fromUtf8(kLogDialogTitle), suggested,
                                                    QString::fromUtf8(kCsvFilter));
  if (path.isEmpty()) {
    emit loggingChanged(false);  // the item's check mark follows the log, not the click
    return;
  }
  StartLog(QFile::encodeName(path).toStdString());
}

void TrendRecorder::BindLogAction(QAction* action) {
  action->setCheckable(true);
  connect(this, &TrendRecorder::loggingChanged, action, &QAction::setChecked);
}

CTrendsDlg* TrendRecorder::trendsWindow() const { return trends_; }

void TrendRecorder::ShowTrends() {
  // Created on first request with the owner as parent, then reused.
  if (trends_ == nullptr) trends_ = new CTrendsDlg(*this, messages_, owner_);
  trends_->show();
  trends_->raise();
  trends_->activateWindow();
}

}  // namespace kvn
