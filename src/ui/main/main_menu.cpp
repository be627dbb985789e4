/*
 * Builds the window's menu bar from constant tables, where each popup is a title and a span of
 * items. The constructor walks them in order, adding a separator for each kSeparator entry and
 * otherwise an action that calls onCommand with the item's number. Actions are kept by command
 * number for later lookup, and the first popup built is remembered as the file popup.
 */
#include "ui/main/main_menu.h"

#include <span>

#include "report/report_texts.h"

namespace kvn {
namespace {

// Zero is no MenuCommand value, so it can mark separators in the same tables as real commands.
constexpr int kSeparator = 0;

struct MenuItem {
  int command;  // kSeparator for a separator
  const char* text;
};

struct Popup {
  const char* title;
  std::span<const MenuItem> items;
};

constexpr MenuItem kFileItems[] = {
    {kMenuOpen, "Открыть"},
    {kMenuSave, "Сохранить"},
    {kMenuSaveAs, "Сохранить как..."},
    {kSeparator, nullptr},
    {kMenuCompareFile, "Сравнить с файлом..."},
    {kMenuCompareFiles, "Сравнить два файла..."},
    {kSeparator, nullptr},
    {kMenuLogCsv, "Записывать в CSV..."},
    {kMenuReport, kReportMenuText},
    {kMenuPrint, kPrintMenuText},
    {kSeparator, nullptr},
    {kMenuExit, "В&ыход\tAlt+F4"},
};

constexpr MenuItem kCommandItems[] = {
    {kMenuReadSettings, "Прочитать параметры управления"},
    {kMenuWriteSettings, "Записать параметры управления"},
    {kSeparator, nullptr},
    {kMenuSetOutputs, "Задать состояние выходов"},
    {kSeparator, nullptr},
    {kMenuReadVersion, "Прочитать серийный номер"},
    {kMenuWriteSerialNumber, "Записать серийный номер"},
    {kSeparator, nullptr},
    {kMenuWriteAddress, "Записать новый адрес"},
    {kSeparator, nullptr},
    {kMenuReadCalibration, "Прочитать калибровочные константы"},
    {kMenuWriteCalibration, "Записать калибровочные константы"},
    {kSeparator, nullptr},
    {kMenuCalibrateStart, "Калибровать начальную точку"},
    {kMenuCalibrateEnd, "Калибровать конечную точку"},
    {kSeparator, nullptr},
    {kMenuReboot, "Перезагрузка"},
    {kSeparator, nullptr},
    {kMenuResetAlarms, "Сбросить аварии"},
};

constexpr MenuItem kInterfaceItems[] = {
    {kMenuPort, "COM порт"},
    {kMenuSearch, "Поиск KVN5412-27ds"},
    {kMenuTrends, "Тренды"},
    {kSeparator, nullptr},
    {kMenuMonitor, "Монитор обмена"},
};

// Without a system menu to carry it (Linux), About is reached through this popup only.
constexpr MenuItem kHelpItems[] = {
    {kMenuAbout, "О программе kvn5412ds..."},
    {kMenuManual, "Руководство по эксплуатации...\tF1 "},
    {kSeparator, nullptr},
    {kMenuJournal, "Журнал записей"},
};

constexpr Popup kPopups[] = {
    {"Файл", kFileItems},
    {"Команды", kCommandItems},
    {"Интерфейс", kInterfaceItems},
    {"Справка", kHelpItems},
};

}  // namespace

MainMenu::MainMenu(QWidget* owner, const std::function<void(int)>& onCommand)
    : bar_(new QMenuBar(owner)) {
  // The bar stays an ordinary widget of the window, which the window's layout expects, rather than
  // going to a native platform menu bar.
  bar_->setNativeMenuBar(false);
  for (const Popup& popup : kPopups) {
    QMenu* menu = bar_->addMenu(QString::fromUtf8(popup.title));
    // Only the first popup, Файл, is stored; later popups leave file_ as it is.
    if (file_ == nullptr) file_ = menu;
    for (const MenuItem& item : popup.items) {
      if (item.command == kSeparator) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromUtf8(item.text));
      // The lambda captures the number and a copy of onCommand by value, so both outlive the
      // constructor's arguments.
      const int command = item.command;
      QObject::connect(action, &QAction::triggered, owner, [onCommand, command] {
        onCommand(command);
      });
      // Each command number appears once across the tables, so no action is overwritten; action()
      // uses at(), which throws for a number with no item.
      actions_[command] = action;
    }
  }
}

}  // namespace kvn
