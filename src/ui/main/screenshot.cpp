/*
 * Drives the --screenshot run. The window's resultHandled signal feeds every link result to
 * OnResult, which hands them to a ReadCycleWatch until the cycle is complete. It then optionally
 * waits for more status reads set by CaptureInstead, saves a PNG and closes the window as
 * accepted. A single-shot timer closes it as rejected if that never happens.
 */
#include "ui/main/screenshot.h"

#include <QPixmap>
#include <iostream>

#include "link/commands.h"
#include "ui/main/pmx_dlg.h"
#include "ui/monitor/monitor_window.h"

namespace kvn {

ScreenshotOnFirstCycle::ScreenshotOnFirstCycle(CPMXDlg& window, QString path,
                                               std::chrono::milliseconds timeout)
    : window_(window), target_(&window), path_(std::move(path)) {
  connect(&window_, &CPMXDlg::resultHandled, this, &ScreenshotOnFirstCycle::OnResult);
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, &ScreenshotOnFirstCycle::GiveUp);
  timeout_.start(timeout);
}

void ScreenshotOnFirstCycle::CaptureInstead(QWidget* target, int statusReads) {
  target_ = target;
  statusReadsToWait_ = statusReads;
}

void ScreenshotOnFirstCycle::OnResult(int code, int flag) {
  if (!watch_.Complete()) {
    // Before the cycle completes, a result Note does not answer with true stops here, as does a
    // completing one while status reads are still owed.
    if (!watch_.Note(code, flag) || statusReadsToWait_ > 0) return;
  } else {
    // After the cycle, only a successful status read counts down. With 2 owed, the first such read
    // leaves 1 and returns; the second reaches 0 and saves.
    if (statusReadsToWait_ == 0 || code != CMD_ReadStatus || flag != 1 || --statusReadsToWait_ > 0) return;
  }
  // Stopping the timer first keeps GiveUp from closing the window after the save.
  timeout_.stop();
  Save();
  window_.done(QDialog::Accepted);
}

// With the monitor open the picture is the monitor's, its table filled up to this moment.
void ScreenshotOnFirstCycle::Save() {
  QWidget* pictured = target_;
  // The monitor stands in only for the main window; a target set by CaptureInstead is used as it
  // is.
  if (MonitorWindow* monitor = window_.monitor(); monitor != nullptr && target_ == &window_) {
    monitor->DrainLog();
    pictured = monitor;
  }
  // If the write fails, exitCode_ stays 1, yet the window still closes as accepted.
  if (!pictured->grab().save(path_, "PNG")) {
    std::cerr << "kvn5412ds: cannot write the screenshot to " << path_.toStdString() << std::endl;
    return;
  }
  std::cout << path_.toStdString() << std::endl;
  exitCode_ = 0;
}

void ScreenshotOnFirstCycle::GiveUp() {
  // interval() holds milliseconds and duration_cast truncates, so 2500 ms prints as 2 s.
  std::cerr << "kvn5412ds: the controller did not deliver a full read cycle within "
            << std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::milliseconds(timeout_.interval()))
                   .count()
            << " s; no screenshot written" << std::endl;
  window_.done(QDialog::Rejected);
}

}  // namespace kvn
