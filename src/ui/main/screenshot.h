// --screenshot: once the window has shown a full read cycle, saves it (or the traffic monitor,
// when that is open) as a PNG and closes it; gives up after a time-out, so a silent line never
// leaves the program hanging.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

#include "present/read_cycle_watch.h"

namespace kvn {

class CPMXDlg;

class ScreenshotOnFirstCycle : public QObject {
  Q_OBJECT

 public:
  ScreenshotOnFirstCycle(CPMXDlg& window, QString path, std::chrono::milliseconds timeout);

  // 0 once the picture is written, 1 otherwise.
  int exitCode() const { return exitCode_; }

 private:
  void OnResult(int code, int flag);
  void Save();
  void GiveUp();

  CPMXDlg& window_;
  const QString path_;
  ReadCycleWatch watch_;
  QTimer timeout_;
  int exitCode_ = 1;
};

}  // namespace kvn
