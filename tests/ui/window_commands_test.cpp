// The main window's frame: layout, menu commands reaching the controller, file and help
// commands, keys, the right-click menu and the end that stops the engine.
#include <QtTest>
#include "ui/main/window_growth.h"
#include <QScrollBar>
#include <QHeaderView>
#include <QScrollArea>

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/param_check.h"
#include "app/param_file.h"
#include "link/commands.h"
#include "link/serial_port.h"
#include "present/field_texts.h"
#include "ui/main/about_dlg.h"
#include "ui/main/dialog_units.h"
#include "ui/main/file_commands.h"
#include "ui/main/message_box.h"
#include "ui/pages/calibrate_page.h"
#include "ui/pages/pmx_sheet.h"
#include "simulated_window.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 15000;

// Where a widget lies in the client, whatever it sits in there.
QRect InClient(const QWidget* widget, const QWidget* client) {
  return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool PortIsFree(const std::string& device) {
  auto port = MakeSerialPort();
  const bool opened = port->open(device).ok();
  if (opened) port->close();
  return opened;
}

// Runs a File command whose dialog is answered with `path` from inside its own event loop. The
// name goes straight into the name field (selectFile leaves a field that has the focus alone), and
// the list's selection, which would win over it, is cleared: Save as selects the current file once
// the folder has been read.
void ChooseInFileDialog(QAction* command, const QString& path) {
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept checks the choice
  });
  answer.start(20);
  command->trigger();
}

// A plausible parameter file whose mark is its port number: address 0x70, 19200 baud, a poll
// interval of 0 and a link-loss time of 10 s; the rest is zero.
QByteArray ParameterFileBytes(std::uint8_t portNumber) {
  QByteArray bytes(452, '\0');
  bytes[260] = 0x70;
  bytes[264] = static_cast<char>(portNumber);
  bytes[268] = 1;
  bytes[377] = 10;
  return bytes;
}

void WriteParameterFile(const QString& path, std::uint8_t portNumber) {
  const QByteArray bytes = ParameterFileBytes(portNumber);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), qint64{452});
}

// Every cell text fits its column beside the row's image.
bool TextsFit(const ReportList* list) {
  for (int row = 0; row < list->rowCount(); ++row) {
    for (int column = 0; column < list->columnCount(); ++column) {
      const int image = column == 0 ? list->iconSize().width() : 0;
      if (list->fontMetrics().horizontalAdvance(list->text(row, column)) + image > list->columnWidth(column)) {
        return false;
      }
    }
  }
  return true;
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
  void theListsGrowWithTheWindow();
  void theWindowShrinksToALaptopScreenKeepingThePollLine();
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
  void failedOpenLeavesTheCurrentFileSoSaveKeepsTheFailedOne();
  void openAsksBeforeLoadingAnImplausibleSet();
  void writeNewAddressSendsTheAddressThePageShows();
  void fileDialogsTakeNoPathLongerThanTheNameField();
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
  showAndActivate();
  QCOMPARE(window.windowTitle(), QStringLiteral("KVN5412-27ds"));
  QWidget* client = w_->list("statusList")->parentWidget();
  QCOMPARE(client->size(), du.size(700, 450));
  QCOMPARE(w_->list("statusList")->geometry(), du.rect(7, 14, 220, 97));
  QCOMPARE(w_->label("commandLabel")->geometry(), du.rect(38, 430, 120, 12));

  auto* sheet = window.findChild<CPMXSheet*>(QStringLiteral("sheet"));
  QVERIFY(sheet);
  const QRect placed = InClient(sheet, client);
  QCOMPARE(placed.top(), 0);
  QCOMPARE(placed.x() + sheet->width(), client->width() - 5);
  QVERIFY(placed.left() > du.x(233));  // right of the divider
  QCOMPARE(sheet->size(), sheet->sizeHint());
  QCOMPARE(sheet->count(), 4);
  const QStringList tabs{sheet->tabText(0), sheet->tabText(1), sheet->tabText(2),
                         sheet->tabText(3)};
  QCOMPARE(tabs, (QStringList{QStringLiteral("Выходы/Адрес"), QStringLiteral("Регулирование"),
                              QStringLiteral("Калибровка"), QStringLiteral("Загрузка")}));
  QCOMPARE(sheet->currentIndex(), 0);
  QCOMPARE(sheet->widget(2), sheet->calibratePage());
}

// A 1280x720 screen with a panel: the lists and the sheet give up height and scroll, the sheet's
// area gives up width and scrolls sideways; nothing of the poll line is lost or overlaps.
void WindowCommandsTest::theWindowShrinksToALaptopScreenKeepingThePollLine() {
  CPMXDlg& window = *w_->window;
  showAndActivate();
  const QSize least = window.minimumSizeHint();
  QVERIFY2(least.height() <= 640, qPrintable(QString::number(least.height())));
  QVERIFY2(least.width() <= 1200, qPrintable(QString::number(least.width())));
  window.resize(least);
  QWidget* client = w_->list("statusList")->parentWidget();
  QTRY_COMPARE(client->size(), client->minimumSize());

  const QRect inside = client->rect();
  const auto* help = window.findChild<QPushButton*>(QStringLiteral("helpButton"));
  QVERIFY(inside.contains(help->geometry()));
  int right = 0;  // the poll line's controls stay inside, left to right, none over the next
  for (const char* name : {"commandLabel", "replyCounter", "linkErrorCounter", "failureReason", "writeStatusLine"}) {
    const QRect placed = w_->label(name)->geometry();
    QVERIFY2(inside.contains(placed), name);
    QVERIFY2(placed.left() > right, name);
    QVERIFY2(placed.width() >= DialogUnits().x(36), name);
    right = placed.right();
  }
  QVERIFY(right < help->geometry().left());
  // The failure reason keeps its width; the narrowed write status still holds each of its texts.
  QCOMPARE(w_->label("failureReason")->width(), DialogUnits().x(210));
  const QLabel* written = w_->label("writeStatusLine");
  for (int write : {CMD_WriteSettings, CMD_WriteCalibrate, CMD_WriteRegulate, CMD_WriteSN, CMD_WriteAddress}) {
    const QString text = QString::fromStdString(WrittenText(write));
    QVERIFY2(!text.isEmpty() && written->fontMetrics().horizontalAdvance(text) <= written->contentsRect().width(),
             qPrintable(text));
  }
  const int pollTop = w_->label("commandLabel")->geometry().top();
  int above = 0;
  for (const char* name : {"statusList", "channelList", "inputList"}) {
    ReportList* list = w_->list(name);
    QVERIFY2(list->geometry().bottom() < pollTop, name);
    QVERIFY2(list->geometry().top() >= above, name);  // the lists do not overlap
    above = list->geometry().bottom();
    QVERIFY2(list->viewport()->height() >= 2 * list->verticalHeader()->defaultSectionSize(), name);
    QVERIFY2(list->verticalScrollBar()->maximum() > 0, name);
  }
  auto* area = window.findChild<QScrollArea*>(QStringLiteral("sheetArea"));
  QVERIFY(area->geometry().bottom() < pollTop);
  QVERIFY(area->geometry().left() > w_->list("statusList")->geometry().right());
  QVERIFY(area->geometry().right() < inside.right());
  QTRY_VERIFY(area->verticalScrollBar()->isVisible());
  QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
  // Scrolled to its end the area shows the sheet's right edge, left of the vertical scroll bar.
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
  QTRY_VERIFY(InClient(window.sheet(), client).right() < InClient(area->verticalScrollBar(), client).left());
  QVERIFY(InClient(window.sheet(), client).right() >= InClient(area->viewport(), client).right());

  // A screen with room for the smallest window but not for the template opens it at the room
  // there is; a screen too small for even the smallest leaves it to the window manager.
  const QSize wanted(1225, 771), smallest(1155, 440);
  QCOMPARE(OpeningSize(wanted, smallest, QSize(1280, 660)), QSize(1225, 660));
  QCOMPARE(OpeningSize(wanted, smallest, QSize(1180, 660)), QSize(1180, 660));
  QCOMPARE(OpeningSize(wanted, smallest, QSize(1920, 1050)), wanted);
  QCOMPARE(OpeningSize(wanted, smallest, QSize(800, 600)), wanted);
}

void WindowCommandsTest::theListsGrowWithTheWindow() {
  const DialogUnits du;
  CPMXDlg& window = *w_->window;
  showAndActivate();
  QVERIFY(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  QWidget* client = w_->list("statusList")->parentWidget();
  QCOMPARE(client->size(), du.size(700, 450));
  ReportList* channels = w_->list("channelList");
  ReportList* inputs = w_->list("inputList");
  QCOMPARE(channels->geometry(), du.rect(7, 193, 220, 112));
  QCOMPARE(inputs->geometry(), du.rect(7, 320, 220, 84));
  const auto visibleRows = [](ReportList* list) {
    int rows = 0;
    while (rows < list->rowCount() && list->visualRect(list->model()->index(rows, 0)).bottom() < list->viewport()->height()) {
      ++rows;
    }
    return rows;
  };
  QVERIFY(TextsFit(channels));  // "( 4-20 mA)" shows whole at the default font
  QVERIFY(TextsFit(inputs));
  const int channelRows = visibleRows(channels);
  const int inputRows = visibleRows(inputs);
  QVERIFY(channelRows < channels->rowCount());
  QVERIFY(inputRows < inputs->rowCount());
  auto* sheet = window.findChild<CPMXSheet*>(QStringLiteral("sheet"));
  const QRect sheetBefore = InClient(sheet, client);
  const QRect helpBefore = window.findChild<QPushButton*>(QStringLiteral("helpButton"))->geometry();

  constexpr int kWider = 300;
  constexpr int kTaller = 400;
  window.resize(window.size() + QSize(kWider, kTaller));
  QTRY_COMPARE(client->size(), du.size(700, 450) + QSize(kWider, kTaller));

  QCOMPARE(w_->list("statusList")->geometry().topLeft(), du.rect(7, 14, 220, 97).topLeft());
  QCOMPARE(w_->list("statusList")->width(), du.x(220) + kWider);
  QVERIFY(w_->list("statusList")->height() > du.y(97));
  QVERIFY(visibleRows(channels) > channelRows);
  QVERIFY(visibleRows(inputs) > inputRows);
  QVERIFY(channels->geometry().top() > du.y(193));
  QVERIFY(inputs->geometry().top() >= channels->geometry().bottom());
  QCOMPARE(InClient(sheet, client), sheetBefore.translated(kWider, 0));
  QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("helpButton"))->geometry(),
           helpBefore.translated(kWider, kTaller));
  QVERIFY(TextsFit(channels));

  // Back at the initial size everything is where the template puts it.
  window.resize(window.size() - QSize(kWider, kTaller));
  QTRY_COMPARE(client->size(), du.size(700, 450));
  QCOMPARE(channels->geometry(), du.rect(7, 193, 220, 112));
  QCOMPARE(inputs->geometry(), du.rect(7, 320, 220, 84));
  QCOMPARE(InClient(sheet, client), sheetBefore);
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
      "Файл", "  Открыть", "  Сохранить", "  Сохранить как...", "-", "  Сравнить с файлом...",
      "  Сравнить два файла...", "-", "  Записывать в CSV...", "  Отчёт...", "  Печать...", "-",
      "  В&ыход\tAlt+F4",
      "Команды", "  Прочитать параметры управления", "  Записать параметры управления", "-",
      "  Задать состояние выходов", "-", "  Прочитать серийный номер",
      "  Записать серийный номер", "-", "  Записать новый адрес", "-",
      "  Прочитать калибровочные константы", "  Записать калибровочные константы", "-",
      "  Калибровать начальную точку", "  Калибровать конечную точку", "-", "  Перезагрузка",
      "-", "  Сбросить аварии",
      "Интерфейс", "  COM порт", "  Поиск KVN5412-27ds", "  Тренды", "-", "  Монитор обмена",
      "Справка", "  О программе kvn5412ds...", "  Руководство по эксплуатации...\tF1 ", "-",
      "  Журнал записей"};
  QCOMPARE(layout, expected);
  for (QAction* item : bar->findChildren<QAction*>()) QVERIFY2(item->isEnabled(), qPrintable(item->text()));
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
  TypeInto(w_->edit("dacStartEdit1"), QStringLiteral("90"));
  TypeInto(w_->edit("normEdit3"), QStringLiteral("4660"));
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
  TypeInto(w_->edit("newAddressEdit"), QStringLiteral("21"));
  w_->menuItem(QStringLiteral("Записать новый адрес"))->trigger();
  QCOMPARE(w_->messages.questions, std::vector<std::string>{"Записать новый адрес 0x21 вместо 0x70?"});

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
  QTest::mousePress(client, Qt::RightButton, {}, InClient(w_->window->sheet(), client).center());
  QTest::qWait(50);
  QVERIFY(!file->isVisible());
}

void WindowCommandsTest::helpOpensTheManualInTheCurrentFolder() {
  showAndActivate();
  std::vector<QUrl>& opened = w_->desktop.urls;
  QTemporaryDir withManual;
  QFile(QDir(withManual.path()).filePath(QStringLiteral("re kvn5412-27(ds).pdf"))).open(QIODevice::WriteOnly);
  const QString previous = QDir::currentPath();
  QVERIFY(QDir::setCurrent(withManual.path()));
  QTest::keyClick(w_->window.get(), Qt::Key_F1, Qt::ControlModifier);
  QVERIFY(opened.empty());

  QTest::keyClick(w_->window.get(), Qt::Key_F1);
  QCOMPARE(opened.size(), std::size_t{1});
  w_->window->findChild<QPushButton*>(QStringLiteral("helpButton"))->click();
  w_->menuItem(QStringLiteral("Руководство по эксплуатации...\tF1 "))->trigger();
  QCOMPARE(opened, (std::vector<QUrl>(3, ManualUrl())));
  QCOMPARE(ManualUrl().toLocalFile(), FileCommands::ManualPath());
  QVERIFY(w_->messages.texts.empty());

  // The folder counts as it is when help is asked for: without a manual there, help says where it
  // looked instead of doing nothing.
  QTemporaryDir elsewhere;
  QVERIFY(QDir::setCurrent(elsewhere.path()));
  QTest::keyClick(w_->window.get(), Qt::Key_F1);
  w_->window->findChild<QPushButton*>(QStringLiteral("helpButton"))->click();
  const QStringList places = FileCommands::ManualSearchPaths();
  QDir::setCurrent(previous);
  QCOMPARE(opened.size(), std::size_t{3});
  // The current folder first, then the installed documentation folder beside the program's.
  QCOMPARE(places.size(), 2);
  QCOMPARE(places.front(), QDir(elsewhere.path()).filePath("re kvn5412-27(ds).pdf"));
  QVERIFY(places.back().endsWith(QStringLiteral("/share/doc/kvn5412ds/re kvn5412-27(ds).pdf")));
  const std::string missing = "Руководство по эксплуатации не найдено. Оно ищется здесь:\n" +
                              places.front().toStdString() + "\n" + places.back().toStdString();
  QCOMPARE(w_->messages.texts, (std::vector<std::string>(2, missing)));
}

void WindowCommandsTest::saveWritesTheCurrentParameterFile() {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("station.sav"));
  w_->state.paramFilePath = path.toStdString();
  w_->menuItem(QStringLiteral("Сохранить"))->trigger();
  QCOMPARE(QFileInfo(path).size(), qint64{452});
  QVERIFY(w_->messages.texts.empty());
}

// A file that failed to open never becomes the one Save writes; the title names the current file.
void WindowCommandsTest::failedOpenLeavesTheCurrentFileSoSaveKeepsTheFailedOne() {
  QTemporaryDir folder;
  const QString current = QDir(folder.path()).filePath(QStringLiteral("current.sav"));
  const QString broken = QDir(folder.path()).filePath(QStringLiteral("broken.sav"));
  WriteParameterFile(current, 3);
  ChooseInFileDialog(w_->menuItem(QStringLiteral("Открыть")), current);
  QCOMPARE(w_->window->windowTitle(), QStringLiteral("KVN5412-27ds - ") + current);
  const QByteArray brokenBytes(100, 'x');
  {
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(brokenBytes);
  }

  ChooseInFileDialog(w_->menuItem(QStringLiteral("Открыть")), broken);
  QCOMPARE(w_->messages.texts,
           std::vector<std::string>{"Ошибка! Некорректная длина файла: " + broken.toStdString()});
  QCOMPARE(QString::fromStdString(w_->state.paramFilePath), current);
  QCOMPARE(w_->window->windowTitle(), QStringLiteral("KVN5412-27ds - ") + current);

  w_->menuItem(QStringLiteral("Сохранить"))->trigger();
  QFile file(broken);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), brokenBytes);
  QCOMPARE(QFileInfo(current).size(), qint64{452});
}

// A set the pages could not have made is loaded only when the user says so: the question names
// the fields as the pages do, and not loading is its default answer. The tool's own new file, made
// before any controller was read, asks nothing.
void WindowCommandsTest::openAsksBeforeLoadingAnImplausibleSet() {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("odd.sav"));
  QByteArray bytes = ParameterFileBytes(4);
  bytes[376] = 1;            // the link is checked,
  bytes[377] = 0;            // with a link-loss time of 0
  bytes[400 + 1 + 2] = 0x7E;  // input 3: no such role
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  const std::string question = "Файл содержит значения, которые страницы не задают: " + path.toStdString() +
                               "\nВремя отсутствия связи: 0 (1..254)"
                               "\nДискретный вход №3: 0x7E (0x00, 0x21..0x27)"
                               "\nЗагрузить его?";
  const int portBefore = w_->state.portNumber.load();
  const std::string fileBefore = w_->state.paramFilePath;
  const std::uint8_t lossTimeBefore = w_->state.settingsCopy.lossTime;
  w_->messages.answerOk = false;
  ChooseInFileDialog(w_->menuItem(QStringLiteral("Открыть")), path);
  QCOMPARE(w_->messages.choices.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(w_->messages.choices[0]), QString::fromStdString(question + " [Загрузить / Не загружать]"));
  QCOMPARE(w_->state.portNumber.load(), portBefore);
  QCOMPARE(w_->state.paramFilePath, fileBefore);
  QCOMPARE(w_->state.settingsCopy.lossTime, lossTimeBefore);
  QVERIFY(w_->messages.texts.empty());

  w_->messages.answerOk = true;
  ChooseInFileDialog(w_->menuItem(QStringLiteral("Открыть")), path);
  QCOMPARE(w_->state.portNumber.load(), 4);
  QCOMPARE(QString::fromStdString(w_->state.paramFilePath), path);
  QCOMPARE(w_->edit("lossTimeEdit")->text(), QStringLiteral("0"));

  // The box the window shows for it: "Не загружать" answers Enter and Escape.
  const auto box = MessageBoxSink::ChoiceBox(question, kLoadAnswer, kDoNotLoadAnswer, w_->window.get());
  QCOMPARE(box->buttons().size(), 2);
  QVERIFY(box->defaultButton());
  QCOMPARE(box->defaultButton()->text(), QStringLiteral("Не загружать"));
  QCOMPARE(box->escapeButton(), static_cast<QAbstractButton*>(box->defaultButton()));

  // A file the tool creates for a name that does not exist yet, then opens again.
  const QString fresh = QDir(folder.path()).filePath(QStringLiteral("fresh.sav"));
  LinkState startUp;
  startUp.paramFilePath = fresh.toStdString();
  RecordingSink quiet;
  QVERIFY(LoadParameters(startUp, quiet));
  QCOMPARE(QFileInfo(fresh).size(), qint64{452});
  w_->messages.choices.clear();
  ChooseInFileDialog(w_->menuItem(QStringLiteral("Открыть")), fresh);
  QVERIFY(w_->messages.choices.empty());
  QCOMPARE(QString::fromStdString(w_->state.paramFilePath), fresh);
}

// "Записать новый адрес" from the main menu, whatever page is in front: the address the new
// address field shows, never 0 (the broadcast) because the page has not committed yet, and never
// one outside the field's range 0x10..0xEF.
void WindowCommandsTest::writeNewAddressSendsTheAddressThePageShows() {
  sim::SimOptions options;
  options.address = 0x05;
  w_ = std::make_unique<SimulatedWindow>(options);
  QVERIFY(w_->startController());
  w_->state.deviceAddress = 0x05;
  w_->openWindow();
  QCOMPARE(w_->edit("currentAddressEdit")->text(), QStringLiteral("05"));
  QCOMPARE(w_->edit("newAddressEdit")->text(), QStringLiteral("10"));
  QTRY_VERIFY_WITH_TIMEOUT(w_->label("replyCounter")->text().toInt() >= 2, kWait);
  w_->window->sheet()->setCurrentWidget(w_->window->sheet()->calibratePage());

  const std::size_t before = w_->controller.log().size();
  w_->menuItem(QStringLiteral("Записать новый адрес"))->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(int(w_->controller.device().address()), 0x10, kWait);
  const auto log = w_->controller.log().entries();
  const auto write = std::find_if(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                                  [](const sim::LoggedRequest& entry) { return entry.command == "write-address"; });
  QVERIFY(write != log.end());
  QCOMPARE(write->data, (std::vector<std::uint8_t>{0x10, 0x10}));
  QTRY_COMPARE_WITH_TIMEOUT(int(w_->state.deviceAddress), 0x10, kWait);
}

// The file's name field holds 259 bytes and its zero: a longer path is neither loaded nor saved,
// and the current parameter file stays what it was.
void WindowCommandsTest::fileDialogsTakeNoPathLongerThanTheNameField() {
  QTemporaryDir folder;
  const QString prefix = folder.path() + QLatin1Char('/');
  const QString fitting = prefix + QStringLiteral("station.sav");
  const QString tooLong = prefix + QString(260 - prefix.size() - 4, QLatin1Char('n')) + ".sav";
  QCOMPARE(tooLong.toUtf8().size(), 260);
  WriteParameterFile(fitting, 7);
  WriteParameterFile(tooLong, 9);

  ChooseInFileDialog(w_->menuItem(QStringLiteral("Открыть")), fitting);
  QCOMPARE(w_->state.portNumber.load(), 7);
  QCOMPARE(QString::fromStdString(w_->state.paramFilePath), fitting);

  ChooseInFileDialog(w_->menuItem(QStringLiteral("Открыть")), tooLong);
  QCOMPARE(w_->state.portNumber.load(), 7);
  QCOMPARE(QString::fromStdString(w_->state.paramFilePath), fitting);

  const QString copy = prefix + QStringLiteral("copy.sav");
  ChooseInFileDialog(w_->menuItem(QStringLiteral("Сохранить как...")), copy);
  QCOMPARE(QFileInfo(copy).size(), qint64{452});
  QCOMPARE(QString::fromStdString(w_->state.paramFilePath), copy);

  // Over an existing file Save as asks; Cancel leaves the file and the current file alone.
  w_->messages.answerOk = false;
  ChooseInFileDialog(w_->menuItem(QStringLiteral("Сохранить как...")), fitting);
  QCOMPARE(w_->messages.questions,
           std::vector<std::string>{"Файл " + fitting.toStdString() + " уже существует. Заменить его?"});
  QCOMPARE(QString::fromStdString(w_->state.paramFilePath), copy);
  w_->messages.answerOk = true;

  const QString longNew = prefix + QString(260 - prefix.size() - 4, QLatin1Char('m')) + ".sav";
  ChooseInFileDialog(w_->menuItem(QStringLiteral("Сохранить как...")), longNew);
  QVERIFY(!QFileInfo::exists(longNew));
  QCOMPARE(QString::fromStdString(w_->state.paramFilePath), copy);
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
