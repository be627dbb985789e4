// Keeps the trend history and the status log of the main window: every status read the window
// copies lands here as one sample, goes into the ring the trends window plots, and, while a log
// runs, into its file. Nothing here talks to the line.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>

#include "app/messages.h"
#include "app/status_log.h"
#include "link/blocks.h"
#include "present/trend_ring.h"

class QAction;
class QWidget;

namespace kvn {

class CTrendsDlg;

class TrendRecorder : public QObject {
  Q_OBJECT

 public:
  TrendRecorder(QWidget* owner, MessageSink& messages);
  ~TrendRecorder() override;

  // A status read has landed in the window copy; calibration gives the channels' currents, and
  // is nullptr until the controller's own has been read.
  void OnStatusRead(const StatusBlock& status, const CalibrationBlock* calibration);
  // Takes one sample as the next read: the history, the log, the trends window.
  void Record(const TrendSample& sample);
  // A failed exchange: while a log runs, the first of a break says that the file keeps every row
  // written so far.
  void OnLinkError();

  // Starts a log into path, replacing a running one; false, with a message, when the file cannot
  // be created.
  bool StartLog(const std::string& path);
  void StopLog();
  bool logging() const { return log_.isOpen(); }
  const StatusLogWriter& log() const { return log_; }

  // The menu's "Записывать в CSV...": stops a running log, else asks for a file and starts one.
  // The item carries a check mark while a log runs.
  void ToggleLogByUser();
  void BindLogAction(QAction* action);

  // Opens the trends window, or raises it.
  void ShowTrends();
  CTrendsDlg* trendsWindow() const;

  const TrendRing& ring() const { return ring_; }

 signals:
  void sampleAdded();
  void loggingChanged(bool running);

 private:
  QWidget* owner_;
  MessageSink& messages_;
  TrendRing ring_;
  StatusLogWriter log_;
  bool breakReported_ = false;  // the current break of the line has been reported
  QPointer<CTrendsDlg> trends_;
};

}  // namespace kvn
