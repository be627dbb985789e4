// Menu 133, the main window's menu bar. Its first popup, "Файл", doubles as the right-click menu.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <map>

namespace kvn {

enum MenuCommand : int {
  kMenuReadCalibration = 115,
  kMenuReadSettings = 116,
  kMenuReadVersion = 117,
  kMenuReboot = 119,
  kMenuWriteSettings = 120,
  kMenuWriteCalibration = 121,
  kMenuWriteSerialNumber = 122,
  kMenuSetOutputs = 123,
  kMenuWriteAddress = 124,
  kMenuOpen = 32773,
  kMenuSave = 32774,
  kMenuSaveAs = 32775,
  kMenuPort = 32776,
  kMenuSearch = 32777,
  kMenuCalibrateStart = 32778,
  kMenuCalibrateEnd = 32779,
  kMenuResetAlarms = 32790,
  kMenuExit = 32801,
  kMenuAbout = 32802,
  kMenuManual = 32804,
  kMenuMonitor = 32805,
  kMenuTrends = 32806,
  kMenuLogCsv = 32807,
  kMenuReport = 32808,
  kMenuPrint = 32809,
  kMenuCompareFile = 32810,
  kMenuCompareFiles = 32811,
  kMenuJournal = 32820,
};

class MainMenu {
 public:
  // Every item calls onCommand with its command number.
  MainMenu(QWidget* owner, const std::function<void(int)>& onCommand);

  QMenuBar* bar() const { return bar_; }
  QMenu* filePopup() const { return file_; }
  QAction* action(int command) const { return actions_.at(command); }

 private:
  QMenuBar* bar_;
  QMenu* file_ = nullptr;
  std::map<int, QAction*> actions_;
};

}  // namespace kvn
