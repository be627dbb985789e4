// --screenshot: once the window has shown a full read cycle, saves it (or the traffic monitor,
// when that is open) as a PNG and closes it; gives up after a time-out, so a silent line never
// leaves the program hanging.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "present/read_cycle_watch.h"

namespace kvn {

class CPMXDlg;

class ScreenshotOnFirstCycle : public QObject {
  Q_OBJECT

 public:
  ScreenshotOnFirstCycle(CPMXDlg& window, QString path, std::chrono::milliseconds timeout);

  // Captures `target` instead of the window, once `statusReads` more status reads have followed
  // the full cycle.
  void CaptureInstead(QWidget* target, int statusReads);

  // 0 once the picture is written, 1 otherwise.
  int exitCode() const { return exitCode_; }

 private:
  void OnResult(int code, int flag);
  void Save();
  void GiveUp();

  CPMXDlg& window_;
  QWidget* target_;
  int statusReadsToWait_ = 0;
  const QString path_;
  ReadCycleWatch watch_;
  QTimer timeout_;
  int exitCode_ = 1;
};

}  // namespace kvn
