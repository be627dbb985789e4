// The main window's frame: layout, menu commands reaching the controller, file and help
// commands, keys, the right-click menu and the end that stops the engine.
#include <QtTest>

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "link/commands.h"
#include "link/serial_port.h"
#include "ui/main/about_dlg.h"
#include "ui/main/dialog_units.h"
#include "ui/main/file_commands.h"
#include "ui/pages/calibrate_page.h"
#include "ui/pages/pmx_sheet.h"
#include "simulated_window.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 15000;

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool PortIsFree(const std::string& device) {
  auto port = MakeSerialPort();
  const bool opened = port->open(device).ok();
  if (opened) port->close();
  return opened;
}

QUrl ManualUrl() {
  return QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("re kvn5412-27(ds).pdf")));
}

}  // namespace

class WindowCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layoutFollowsTheDialogTemplate();
  void menuHasEveryItem();
  void menuCommandsReachTheController_data();
  void menuCommandsReachTheController();
  void writeSettingsSendsWhatThePageShows();
  void writeNewAddressMovesTheLinkToIt();
  void enterDoesNotCloseEscapeDoesAndStopsTheEngine();
  void closingFreesThePort();
  void rightClickOnTheBackgroundOpensTheFilePopup();
  void helpOpensTheManualInTheCurrentFolder();
  void saveWritesTheCurrentParameterFile();
  void aboutShowsTheAboutBox();

 private:
  void showAndActivate();
  std::unique_ptr<SimulatedWindow> w_;
};

void WindowCommandsTest::init() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  w_->openWindow();
}

void WindowCommandsTest::cleanup() { w_.reset(); }

void WindowCommandsTest::showAndActivate() {
  w_->window->show();
  w_->window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w_->window.get()));
}

void WindowCommandsTest::layoutFollowsTheDialogTemplate() {
  const DialogUnits du;
  CPMXDlg& window = *w_->window;
  QCOMPARE(window.windowTitle(), QStringLiteral("KVN5412-27ds"));
  QWidget* client = w_->list("statusList")->parentWidget();
  QCOMPARE(client->size(), du.size(700, 450));
  QCOMPARE(w_->list("statusList")->geometry(), du.rect(7, 14, 220, 97));
  QCOMPARE(w_->label("commandLabel")->geometry(), du.rect(38, 430, 120, 12));

  auto* sheet = window.findChild<CPMXSheet*>(QStringLiteral("sheet"));
  QVERIFY(sheet);
  QCOMPARE(sheet->geometry().top(), 0);
  QCOMPARE(sheet->geometry().x() + sheet->width(), client->width() - 5);
  QVERIFY(sheet->geometry().left() > du.x(233));  // right of the divider
  QCOMPARE(sheet->count(), 4);
  const QStringList tabs{sheet->tabText(0), sheet->tabText(1), sheet->tabText(2),
                         sheet->tabText(3)};
  QCOMPARE(tabs, (QStringList{QStringLiteral("Выходы/Адрес"), QStringLiteral("Регулирование"),
                              QStringLiteral("Калибровка"), QStringLiteral("Загрузка")}));
  QCOMPARE(sheet->currentIndex(), 0);
  QCOMPARE(sheet->widget(2), sheet->calibratePage());
}

void WindowCommandsTest::menuHasEveryItem() {
  auto* bar = w_->window->findChild<QMenuBar*>();
  QStringList layout;
  for (QAction* popup : bar->actions()) {
    layout << popup->text();
    for (QAction* item : popup->menu()->actions()) {
      layout << (item->isSeparator() ? QStringLiteral("-") : QStringLiteral("  ") + item->text());
    }
  }
  const QStringList expected{
      "Файл", "  Открыть", "  Сохранить", "  Сохранить как...", "-", "  В&ыход\tAlt+F4",
      "Команды", "  Прочитать параметры управления", "  Записать параметры управления", "-",
      "  Задать состояние выходов", "-", "  Прочитать серийный номер",
      "  Записать серийный номер", "-", "  Записать новый адрес", "-",
      "  Прочитать калибровочные константы", "  Записать калибровочные константы", "-",
      "  Калибровать начальную точку", "  Калибровать конечную точку", "-", "  Перезагрузка",
      "-", "  Сбросить аварии",
      "Интерфейс", "  COM порт", "  Поиск KVN5412-27ds",
      "Справка", "  О программе kvn5412ds...", "  Руководство по эксплуатации...\tF1 "};
  QCOMPARE(layout, expected);
  // The port and search dialogs are not there yet.
  QVERIFY(!w_->menuItem(QStringLiteral("COM порт"))->isEnabled());
  QVERIFY(!w_->menuItem(QStringLiteral("Поиск KVN5412-27ds"))->isEnabled());
}

void WindowCommandsTest::menuCommandsReachTheController_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("request");
  QTest::newRow("115") << "Прочитать калибровочные константы" << "read-calibration";
  QTest::newRow("116") << "Прочитать параметры управления" << "read-settings";
  QTest::newRow("117") << "Прочитать серийный номер" << "read-version";
  QTest::newRow("119") << "Перезагрузка" << "reboot";
  QTest::newRow("120") << "Записать параметры управления" << "write-settings";
  QTest::newRow("121") << "Записать калибровочные константы" << "write-calibration";
  QTest::newRow("122") << "Записать серийный номер" << "write-sn";
  QTest::newRow("123") << "Задать состояние выходов" << "outputs";
  QTest::newRow("124") << "Записать новый адрес" << "write-address";
  QTest::newRow("32778") << "Калибровать начальную точку" << "calibrate";
  QTest::newRow("32779") << "Калибровать конечную точку" << "calibrate";
  QTest::newRow("32790") << "Сбросить аварии" << "reset-alarms";
}

void WindowCommandsTest::menuCommandsReachTheController() {
  QFETCH(QString, item);
  QFETCH(QString, request);
  // Past the first block reads, so that a read asked for by the menu is the menu's own.
  QTRY_VERIFY_WITH_TIMEOUT(w_->state.versionRead && w_->state.settingsRead &&
                               w_->state.calibrationRead && w_->state.regulationRead,
                           kWait);
  const std::size_t before = w_->controller.log().size();
  QAction* action = w_->menuItem(item);
  QVERIFY(action);
  action->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(Contains(w_->requestsSince(before), request.toStdString()), kWait);
}

// The menu bar takes no focus from an edit: the write commits the page first, so a norm typed
// a moment ago is what the controller receives.
void WindowCommandsTest::writeSettingsSendsWhatThePageShows() {
  // The page has shown the settings read after start-up.
  QTRY_VERIFY_WITH_TIMEOUT(std::find(w_->handled.begin(), w_->handled.end(),
                                     std::pair{int{CMD_ReadSettings}, 1}) != w_->handled.end(),
                           kWait);
  w_->edit("dacStartEdit1")->setText(QStringLiteral("90"));
  w_->edit("normEdit3")->setText(QStringLiteral("4660"));
  w_->menuItem(QStringLiteral("Записать параметры управления"))->trigger();
  // A later edit of the window copy does not reach the write already placed.
  w_->state.settingsCopy.dac1Start = 0x11;

  QTRY_COMPARE_WITH_TIMEOUT(int(w_->controller.device().block(sim::Block::Settings)[8]), 90,
                            kWait);
  SettingsBlock expected = w_->state.settingsCopy;
  expected.dac1Start = 90;
  QCOMPARE(std::uint16_t{expected.norm[2]}, std::uint16_t{4660});
  QCOMPARE(w_->controller.device().block(sim::Block::Settings),
           WireImage(BlockKind::Settings, &expected));
}

void WindowCommandsTest::writeNewAddressMovesTheLinkToIt() {
  QTRY_VERIFY_WITH_TIMEOUT(w_->label("replyCounter")->text().toInt() >= 2, kWait);
  w_->edit("newAddressEdit")->setText(QStringLiteral("21"));
  w_->menuItem(QStringLiteral("Записать новый адрес"))->trigger();

  QTRY_COMPARE_WITH_TIMEOUT(int(w_->controller.device().address()), 0x21, kWait);
  QTRY_COMPARE_WITH_TIMEOUT(int(w_->state.deviceAddress), 0x21, kWait);
  QCOMPARE(w_->edit("currentAddressEdit")->text(), QStringLiteral("21"));
  const int replies = w_->label("replyCounter")->text().toInt();
  QTRY_VERIFY_WITH_TIMEOUT(w_->label("replyCounter")->text().toInt() >= replies + 3, kWait);
  QCOMPARE(w_->label("linkErrorCounter")->text(), QStringLiteral("0"));
}

void WindowCommandsTest::enterDoesNotCloseEscapeDoesAndStopsTheEngine() {
  showAndActivate();
  QTRY_VERIFY_WITH_TIMEOUT(w_->state.engineRunning, kWait);
  for (QWidget* target : {static_cast<QWidget*>(w_->window.get()),
                          static_cast<QWidget*>(w_->list("statusList"))}) {
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
  }
  QVERIFY(w_->window->isVisible());

  QTest::keyClick(w_->window.get(), Qt::Key_Escape);
  QVERIFY(!w_->window->isVisible());
  QCOMPARE(w_->window->result(), int(QDialog::Rejected));
  QVERIFY(!w_->state.engineRunning);
  QVERIFY(PortIsFree(w_->controller.devicePath()));
}

void WindowCommandsTest::closingFreesThePort() {
  showAndActivate();
  QTRY_VERIFY_WITH_TIMEOUT(w_->label("replyCounter")->text().toInt() >= 1, kWait);
  QVERIFY(!PortIsFree(w_->controller.devicePath()));  // the engine holds it
  w_->menuItem(QStringLiteral("В&ыход\tAlt+F4"))->trigger();
  QVERIFY(PortIsFree(w_->controller.devicePath()));
  // Nothing is polled any more.
  const std::size_t requests = w_->controller.log().size();
  QTest::qWait(500);
  QCOMPARE(w_->controller.log().size(), requests);
}

void WindowCommandsTest::rightClickOnTheBackgroundOpensTheFilePopup() {
  showAndActivate();
  QWidget* client = w_->list("statusList")->parentWidget();
  const QPoint background(2, client->height() / 2);
  QCOMPARE(client->childAt(background), nullptr);
  auto* bar = w_->window->findChild<QMenuBar*>();
  QMenu* file = bar->actions().constFirst()->menu();

  QTest::mousePress(client, Qt::RightButton, {}, background);
  QTRY_VERIFY(file->isVisible());
  QCOMPARE(file->title(), QStringLiteral("Файл"));
  file->hide();

  // Inside the sheet the pages have menus of their own.
  QTest::mousePress(client, Qt::RightButton, {}, w_->window->sheet()->geometry().center());
  QTest::qWait(50);
  QVERIFY(!file->isVisible());
}

void WindowCommandsTest::helpOpensTheManualInTheCurrentFolder() {
  showAndActivate();
  std::vector<QUrl>& opened = w_->desktop.urls;
  QTest::keyClick(w_->window.get(), Qt::Key_F1, Qt::ControlModifier);
  QVERIFY(opened.empty());

  QTest::keyClick(w_->window.get(), Qt::Key_F1);
  QCOMPARE(opened.size(), std::size_t{1});
  w_->window->findChild<QPushButton*>(QStringLiteral("helpButton"))->click();
  w_->menuItem(QStringLiteral("Руководство по эксплуатации...\tF1 "))->trigger();
  QCOMPARE(opened, (std::vector<QUrl>(3, ManualUrl())));
  QCOMPARE(ManualUrl().toLocalFile(), FileCommands::ManualPath());

  // The folder counts as it is when help is asked for.
  QTemporaryDir elsewhere;
  const QString previous = QDir::currentPath();
  QVERIFY(QDir::setCurrent(elsewhere.path()));
  QTest::keyClick(w_->window.get(), Qt::Key_F1);
  QDir::setCurrent(previous);
  QCOMPARE(opened.back(),
           QUrl::fromLocalFile(QDir(elsewhere.path()).filePath("re kvn5412-27(ds).pdf")));
}

void WindowCommandsTest::saveWritesTheCurrentParameterFile() {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("station.sav"));
  w_->state.paramFilePath = path.toStdString();
  w_->menuItem(QStringLiteral("Сохранить"))->trigger();
  QCOMPARE(QFileInfo(path).size(), qint64{452});
  QVERIFY(w_->messages.texts.empty());
}

void WindowCommandsTest::aboutShowsTheAboutBox() {
  QString title;
  bool isAboutBox = false;
  // The box runs modally: look for it from inside its own event loop, then close it.
  QTimer watcher;
  connect(&watcher, &QTimer::timeout, this, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    watcher.stop();
    title = modal->windowTitle();
    isAboutBox = qobject_cast<CAboutDlg*>(modal) != nullptr;
    modal->close();
  });
  watcher.start(20);
  w_->menuItem(QStringLiteral("О программе kvn5412ds..."))->trigger();
  QVERIFY(isAboutBox);
  QCOMPARE(title, QStringLiteral("О программе"));
}

QTEST_MAIN(WindowCommandsTest)
#include "window_commands_test.moc"
