// The outputs/address and calibration pages against a simulated controller: what a read shows,
// what the buttons and menus send, writes that the controller reads back as the page showed
// them, the calibration question, and a parameter file loaded into every page.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "app/param_file.h"
#include "link/commands.h"
#include "simulated_window.h"
#include "ui/pages/calibrate_page.h"
#include "ui/pages/page_controls.h"
#include "ui/pages/pmx_sheet.h"
#include "ui/pages/settings_page.h"

using namespace kvn;
using namespace kvn::test;

namespace {

// Timeout in milliseconds for every QTRY_*_WITH_TIMEOUT and controller-log wait below, so each
// wait gives up after 15 seconds.
constexpr int kWait = 15000;
// Sheet index of the calibration page, used with setCurrentIndex; tabs 0 and 1 hold the other
// pages visited in untouchedFieldsAreWrittenAsRead.
constexpr int kCalibrationTab = 2;

// Turns a controller wire image into a host-order struct: it converts a private copy in place with
// ConvertBlock, so the controller's image is left as it was, then copies sizeof(Block) bytes out.
// The image must hold at least that many bytes. Tests edit the result and send it back with
// WireImage.
template <typename Block>
Block HostBlock(const std::vector<std::uint8_t>& wire, BlockKind kind) {
  std::vector<std::uint8_t> bytes = wire;
  ConvertBlock(kind, bytes.data());
  Block block;
  std::memcpy(&block, bytes.data(), sizeof block);
  return block;
}

// Compares the raw object bytes, padding included, so floats match only bit for bit; this is
// stricter than comparing the fields one by one.
template <typename Block>
bool SameBytes(const Block& a, const Block& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// Each private slot is one test case; Qt Test runs init before and cleanup after each of them, so
// every case gets a fresh controller and window, and pageCommandsReachTheController runs once per
// row of its _data slot.
class ParameterPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void sharedControlsCycleAndCommit();
  void pagesStartFromTheLoadedFile();
  void pageCommandsReachTheController_data();
  void pageCommandsReachTheController();
  void settingsReadFillsTheOutputButtons();
  void outputButtonsMarkOutputsAndTheirByteBits();
  void dacButtonSendsBothValuesAndSelectsItsOwn();
  void settingsWriteIsReadBackAsThePageShowedIt();
  void untouchedFieldsAreWrittenAsRead();
  void calibrationWriteIsReadBackAsThePageShowedIt();
  void calibrationAsksFirstAndCancelPlacesNothing();
  void addressFieldsFollowTheRadixAndTheWrittenAddress();
  void openedParameterFileReachesEveryPage();

 private:
  void openWindow();
  void showAndActivate();
  void waitForBlockReads();
  QPushButton* button(const char* name) const;
  // Right-clicks an empty spot of the page and picks `item` from the menu that opens.
  void chooseFromPageMenu(QWidget* page, const QString& item);
  // Waits until the controller has seen `name` after log entry `from`; returns its entry.
  sim::LoggedRequest waitForRequest(std::string_view name, std::size_t from);
  // Waits for the read of the block that follows a successful write of it.
  void waitForReadBack(int writeCode, int readCode);

  // Owns the simulated controller, the window, the message sink and the list of handled results
  // for the current test case only.
  std::unique_ptr<SimulatedWindow> w_;
};

// A controller that fails to start fails this case before its body runs.
void ParameterPagesTest::init() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
}

// Destroys the window and controller before the next init builds new ones, so no log entries or
// state carry over.
void ParameterPagesTest::cleanup() { w_.reset(); }

// Kept apart from init so a test can change the controller's blocks before the window's first read
// cycle sees them.
void ParameterPagesTest::openWindow() { w_->openWindow(); }

// Needed before mouse clicks and focus changes, since the edits commit on focus loss and an
// inactive window does not move the focus as a user would.
void ParameterPagesTest::showAndActivate() {
  w_->window->show();
  w_->window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w_->window.get()));
}

// Until the window has shown every block of the first read cycle.
void ParameterPagesTest::waitForBlockReads() {
  // A block counts as shown once the pair {code, 1} appears anywhere in the handled list; the
  // order of the four reads is not checked.
  const auto shown = [this](int code) {
    return std::find(w_->handled.begin(), w_->handled.end(), std::pair{code, 1}) !=
           w_->handled.end();
  };
  QTRY_VERIFY_WITH_TIMEOUT(shown(CMD_ReadVersion) && shown(CMD_ReadSettings) &&
                               shown(CMD_ReadCalibrate) && shown(CMD_ReadRegulate),
                           kWait);
}

// Looks the button up by object name and returns null when no child has that name.
QPushButton* ParameterPagesTest::button(const char* name) const {
  return w_->window->findChild<QPushButton*>(QLatin1String(name));
}

void ParameterPagesTest::chooseFromPageMenu(QWidget* page, const QString& item) {
  // Two pixels in from the bottom-right corner, a spot checked to lie on the page itself, so the
  // right-click opens the page's own menu rather than a control's.
  const QPoint empty(page->width() - 2, page->height() - 2);
  QVERIFY(page->childAt(empty) == nullptr);
  QTest::mousePress(page, Qt::RightButton, {}, empty);
  auto* menu = page->findChild<QMenu*>();
  QVERIFY(menu);
  // The menu appears after the press is processed, so its visibility is polled.
  QTRY_VERIFY(menu->isVisible());
  QAction* chosen = nullptr;
  for (QAction* action : menu->actions()) {
    // When several actions share the text, the last one wins.
    if (action->text() == item) chosen = action;
  }
  QVERIFY2(chosen, qPrintable(item));
  // The menu is closed first so the action runs with no popup left open over the page.
  menu->hide();
  chosen->trigger();
}

sim::LoggedRequest ParameterPagesTest::waitForRequest(std::string_view name, std::size_t from) {
  // Filled inside the predicate with the first entry named `name` at index `from` or later; it
  // stays default-constructed if none arrives in time.
  sim::LoggedRequest found;
  const bool seen = w_->controller.log().waitUntil(
      [&](const std::vector<sim::LoggedRequest>& entries) {
        // Entries before `from` are skipped, so requests sent before the action under test cannot
        // match.
        for (std::size_t i = from; i < entries.size(); ++i) {
          if (entries[i].command == name) {
            found = entries[i];
            return true;
          }
        }
        return false;
      },
      std::chrono::milliseconds(kWait));
  // A request that never came fails the test: an empty one would compare equal to an empty image.
  if (!seen) QTest::qFail(("no " + std::string(name) + " request").c_str(), __FILE__, __LINE__);
  return found;
}

void ParameterPagesTest::waitForReadBack(int writeCode, int readCode) {
  // The flag 1 marks a handled result that succeeded; both the write and the read must carry it.
  const std::pair<int, int> written{writeCode, 1};
  const std::pair<int, int> read{readCode, 1};
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        const auto& handled = w_->handled;
        const auto write = std::find(handled.begin(), handled.end(), written);
        // The read is searched only from the first successful write onward, so a read handled
        // before the write does not count. Example: [{read,1}, {write,1}] fails and [{read,1},
        // {write,1}, {read,1}] passes.
        return write != handled.end() && std::find(write, handled.end(), read) != handled.end();
      }(),
      kWait);
}

// The state button every page uses for "0"/"1"/"X", and the combo box that commits the item
// picked in its list once the box shows it, and again when it loses the focus.
void ParameterPagesTest::sharedControlsCycleAndCommit() {
  QWidget host;
  CStateButton twoState(2, &host);
  CStateButton threeState(3, &host);
  QStringList texts;
  // Both buttons are clicked three times; the expected texts show the two-state button going 1, 0,
  // 1 and the three-state one going 1, X, 0, back to where it started.
  for (int i = 0; i < 3; ++i) {
    twoState.click();
    threeState.click();
    texts << twoState.text() + threeState.text();
  }
  QCOMPARE(texts, (QStringList{"11", "0X", "10"}));
  // A state beyond the range is clamped to the highest one: with three states that is 2, not 7 mod
  // 3 = 1.
  threeState.setState(7);
  QCOMPARE(threeState.state(), 2);

  CCommitCombo combo(&host);
  // A second focusable control, used at the end to take the focus away from the combo box.
  auto* other = new QLineEdit(&host);
  combo.addItems({QStringLiteral("Не назначен"), QStringLiteral("Частота ПЧ*")});
  std::vector<int> committed;
  connect(&combo, &CCommitCombo::committed, this, [&](int item) { committed.push_back(item); });
  host.show();
  host.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&host));
  // The combo box holds the focus before each pick, so opening its list is a focus change away
  // from it.
  combo.setFocus();
  // The list taking the focus may commit the item shown before; the pick comes last.
  PickWithMouse(&combo, 1);
  // Only the last commit is checked, because earlier entries may come from the item shown before
  // the pick.
  QCOMPARE(committed.back(), 1);
  PickWithKeys(&combo, 0);
  QCOMPARE(committed.back(), 0);
  combo.setFocus();
  // Focus changes are applied through the event loop, so the check is polled.
  QTRY_VERIFY(combo.hasFocus());
  // Cleared so the check below sees only the commit caused by losing the focus, which must be
  // exactly item 0.
  committed.clear();
  other->setFocus();
  QCOMPARE(committed, (std::vector<int>{0}));
}

// Before anything is read the pages show the parameter file loaded at start-up; the calibration
// codes wait for the controller's own.
void ParameterPagesTest::pagesStartFromTheLoadedFile() {
  // The pages are built straight on a local LinkState, with no window or controller, so they show
  // only what was loaded.
  LinkState loaded;
  loaded.settingsCopy.norm[0] = 1111;
  loaded.settingsCopy.startOutputs = 0x01;
  loaded.settingsCopy.lossDefined = 0x02;
  loaded.calibrationCopy.channels[0].startValue = 12.5F;
  loaded.calibrationCopy.channels[0].startCode = 0x0CCC;
  const DialogUnits units;
  CSettingsPage settings(loaded, w_->messages, units);
  CCalibratePage calibration(loaded, w_->messages, units);
  // Reads the generic "text" property, which works alike for line edits, buttons and labels.
  auto child = [](QWidget& page, const char* name) {
    return page.findChild<QWidget*>(QLatin1String(name))->property("text").toString();
  };
  const QStringList shown{
      child(settings, "normEdit1"),          child(settings, "startButton1"),
      child(settings, "lossButton1"),        child(settings, "lossButton2"),
      child(calibration, "startValueEdit1"), child(calibration, "startCodeLabel1")};
  // startOutputs 0x01 sets output 1 to "1"; lossDefined 0x02 leaves output 1 undefined ("X") and
  // defines output 2 with its value bit clear ("0"); 12.5 prints with two decimals; the code label
  // stays at 0x0000 even though startCode holds 0x0CCC.
  QCOMPARE(shown, (QStringList{"1111", "1", "X", "0", "12.50", "0x0000"}));

  // Committing untouched fields must keep the loaded value and not rewrite it from the shown text.
  settings.CommitEdits();
  QCOMPARE(std::uint16_t{loaded.settingsCopy.norm[0]}, std::uint16_t{1111});
  // An explicit refresh from the block is what shows the stored calibration code.
  calibration.RefreshFromBlock();
  QCOMPARE(child(calibration, "startCodeLabel1"), QStringLiteral("0x0CCC"));
}

void ParameterPagesTest::pageCommandsReachTheController_data() {
  QTest::addColumn<bool>("calibration");  // else the outputs/address page
  QTest::addColumn<QString>("menuItem");  // empty: click `buttonName` instead
  QTest::addColumn<QString>("buttonName");
  QTest::addColumn<QString>("request");
  QTest::addColumn<QByteArray>("data");  // empty: not compared
  // Empty bytes mean the request data is not compared.
  const QByteArray any;
  QTest::newRow("116") << false << "Прочитать параметры управления"
                       << ""
                       << "read-settings" << any;
  QTest::newRow("120") << false << "Записать параметры управления"
                       << ""
                       << "write-settings" << any;
  // The address test shows the simulated controller at address 0x70; this row expects two bytes of
  // 0x70.
  QTest::newRow("124") << false << "Записать новый адрес"
                       << ""
                       << "write-address" << QByteArray::fromHex("7070");
  QTest::newRow("117") << false << "Прочитать серийный номер"
                       << ""
                       << "read-version" << any;
  QTest::newRow("122") << false << "Записать серийный номер"
                       << ""
                       << "write-sn" << any;
  QTest::newRow("123") << false << "Задать состояние выходов"
                       << ""
                       << "outputs" << any;
  QTest::newRow("1000") << false << ""
                        << "setOutputsButton"
                        << "outputs" << any;
  QTest::newRow("1001") << false << ""
                        << "setDacButton1"
                        << "dac" << QByteArray::fromHex("01000000");
  QTest::newRow("1003") << false << ""
                        << "driveOnButton"
                        << "drive-power" << QByteArray::fromHex("0001");
  QTest::newRow("1004") << false << ""
                        << "driveOffButton"
                        << "drive-power" << QByteArray::fromHex("0000");
  QTest::newRow("115") << true << "Прочитать калибровочные константы"
                       << ""
                       << "read-calibration" << any;
  QTest::newRow("121") << true << "Записать калибровочные константы"
                       << ""
                       << "write-calibration" << any;
  // Matches calibrationAsksFirstAndCancelPlacesNothing, where channel 3 start sends 02 00 and end
  // sends 02 01; 00 00 is what the page sends with its channel left as shown.
  QTest::newRow("32778") << true << "Калибровать начальную точку"
                         << ""
                         << "calibrate" << QByteArray::fromHex("0000");
}

void ParameterPagesTest::pageCommandsReachTheController() {
  QFETCH(bool, calibration);
  QFETCH(QString, menuItem);
  QFETCH(QString, buttonName);
  QFETCH(QString, request);
  QFETCH(QByteArray, data);
  openWindow();
  // Past the first block reads, so that a read asked for here is the page's own.
  waitForBlockReads();
  CPMXSheet* sheet = w_->window->sheet();
  if (calibration) sheet->setCurrentIndex(kCalibrationTab);
  // Only requests logged after this point are searched, so the request found is the one this row
  // caused.
  const std::size_t before = w_->controller.log().size();
  if (menuItem.isEmpty()) {
    button(qPrintable(buttonName))->click();
  } else {
    chooseFromPageMenu(sheet->currentWidget(), menuItem);
  }
  const sim::LoggedRequest seen = waitForRequest(request.toStdString(), before);
  QCOMPARE(QString::fromLatin1(seen.command.data(), int(seen.command.size())), request);
  if (!data.isEmpty()) {
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(seen.data.data()), int(seen.data.size())),
             data);
  }
  // A calibration, a new address and a serial number ask first (answered OK here).
  const std::size_t expectedQuestions =
      request == QStringLiteral("calibrate") || request == QStringLiteral("write-address") ||
              request == QStringLiteral("write-sn")
          ? 1
          : 0;
  QCOMPARE(w_->messages.questions.size(), expectedQuestions);
}

// The Part's example: start outputs 0x05, loss outputs defined 0x03 with values 0x01.
void ParameterPagesTest::settingsReadFillsTheOutputButtons() {
  auto block = HostBlock<SettingsBlock>(w_->controller.device().block(sim::Block::Settings),
                                        BlockKind::Settings);
  // 0x05 has bits 0 and 2 set, so start buttons 1 and 3 show "1". lossDefined 0x03 defines outputs
  // 1 and 2, and lossValues 0x01 sets output 1 only, so the loss buttons read 1, 0, X, X, X, X.
  block.startOutputs = 0x05;
  block.lossDefined = 0x03;
  block.lossValues = 0x01;
  // norm[3] is shown in normEdit4, since the field names count from 1.
  block.norm[3] = 1234;
  // Stored in the controller before the window opens, so the first read returns it.
  QVERIFY(w_->controller.device().setBlock(sim::Block::Settings,
                                           WireImage(BlockKind::Settings, &block)));
  openWindow();
  // settingsRead can turn true before the page is refreshed, so the shown text is polled
  // separately.
  QTRY_VERIFY_WITH_TIMEOUT(w_->state.settingsRead, kWait);
  QTRY_COMPARE_WITH_TIMEOUT(w_->edit("normEdit4")->text(), QStringLiteral("1234"), kWait);

  QStringList starts;
  QStringList losses;
  for (int k = 1; k <= 6; ++k) {
    starts << button(qPrintable(QStringLiteral("startButton%1").arg(k)))->text();
    losses << button(qPrintable(QStringLiteral("lossButton%1").arg(k)))->text();
  }
  QCOMPARE(starts, (QStringList{"1", "0", "1", "0", "0", "0"}));
  QCOMPARE(losses, (QStringList{"1", "0", "X", "X", "X", "X"}));
}

void ParameterPagesTest::outputButtonsMarkOutputsAndTheirByteBits() {
  openWindow();
  waitForBlockReads();
  SettingsBlock& copy = w_->state.settingsCopy;
  // Clearing both loss bytes and refreshing puts every loss button at "X" before the cycle below.
  copy.lossDefined = 0x00;
  copy.lossValues = 0x00;
  w_->window->sheet()->settingsPage()->RefreshFromBlock();

  // A link-loss button from "X": "0" (defined, off), "1", "X" (not defined, value kept).
  QPushButton* loss = button("lossButton2");
  const struct {
    const char* text;
    std::uint8_t defined;
    std::uint8_t values;
  } lossSteps[] = {{"0", 0x02, 0x00}, {"1", 0x02, 0x02}, {"X", 0x00, 0x02}, {"0", 0x02, 0x00}};
  for (const auto& step : lossSteps) {
    loss->click();
    QCOMPARE(loss->text(), QLatin1String(step.text));
    QCOMPARE(int(copy.lossDefined), int(step.defined));
    QCOMPARE(int(copy.lossValues), int(step.values));
  }

  // A start button toggles its bit only.
  copy.startOutputs = 0xC0;
  button("startButton6")->click();
  QCOMPARE(button("startButton6")->text(), QStringLiteral("1"));
  QCOMPARE(int(copy.startOutputs), 0xE0);

  // Output control buttons start at "X"; they mark outputs and send nothing until "Установить".
  QPushButton* pump2 = button("outputButton8");
  QCOMPARE(pump2->text(), QStringLiteral("X"));
  // Two clicks from "X" go through "0" to "1"; outputButton8 owns bit 0x80 of the mask and values.
  pump2->click();
  pump2->click();
  QCOMPARE(pump2->text(), QStringLiteral("1"));
  QCOMPARE(int(w_->state.dOutMask), 0x80);
  QCOMPARE(int(w_->state.dOutValues), 0x80);
  pump2->click();
  QCOMPARE(pump2->text(), QStringLiteral("X"));
  // Back at "X" the output leaves the mask while its value bit is kept, and nextCommand 0 shows
  // nothing was queued.
  QCOMPARE(int(w_->state.dOutMask), 0x00);
  QCOMPARE(int(w_->state.dOutValues), 0x80);
  QCOMPARE(w_->state.nextCommand.load(), 0);

  button("outputButton1")->click();  // output 1 off
  const std::size_t before = w_->controller.log().size();
  button("setOutputsButton")->click();
  const sim::LoggedRequest outputs = waitForRequest("outputs", before);
  QCOMPARE(outputs.command, std::string_view("outputs"));
}

void ParameterPagesTest::dacButtonSendsBothValuesAndSelectsItsOwn() {
  openWindow();
  showAndActivate();
  waitForBlockReads();
  QLineEdit* dac1 = w_->edit("dacEdit1");
  QLineEdit* dac2 = w_->edit("dacEdit2");
  // Typed as a user types: each edit commits when the next control takes the focus, the second
  // one as the button takes it.
  QTest::mouseClick(dac1, Qt::LeftButton);
  // Selecting all first makes the typed text replace the field's content.
  dac1->selectAll();
  QTest::keyClicks(dac1, QStringLiteral("10"));
  QTest::mouseClick(dac2, Qt::LeftButton);
  dac2->selectAll();
  QTest::keyClicks(dac2, QStringLiteral("200"));
  // dac2 still holds the focus, so its value commits only when the click moves the focus to the
  // button.
  QVERIFY(dac2->hasFocus());

  const std::size_t before = w_->controller.log().size();
  QTest::mouseClick(button("setDacButton2"), Qt::LeftButton);
  QCOMPARE(int(w_->state.dacSelect), 2);

  const sim::LoggedRequest dac = waitForRequest("dac", before);
  // The typed 10 and 200 appear as 0x0A and 0xC8, each preceded by 0x00 and 0x01.
  QCOMPARE(dac.data, (std::vector<std::uint8_t>{0x00, 0x0A, 0x01, 0xC8}));
  // analogOut counts from zero, so index 1 is the output set by dacEdit2.
  QTRY_COMPARE_WITH_TIMEOUT(int(w_->controller.device().analogOut(1)), 200, kWait);
}

void ParameterPagesTest::settingsWriteIsReadBackAsThePageShowedIt() {
  openWindow();
  waitForBlockReads();
  CSettingsPage* page = w_->window->sheet()->settingsPage();
  // 300 is above the time's range and gets clamped; 70000 is above the 16-bit range of a norm and
  // gets refused.
  TypeInto(w_->edit("lossTimeEdit"), QStringLiteral("300"));
  TypeInto(w_->edit("normEdit3"), QStringLiteral("70000"));
  TypeInto(w_->edit("dacStartEdit1"), QStringLiteral("-3"));
  TypeInto(w_->edit("dacStartEdit2"), QStringLiteral("77"));
  auto* shortCheck = w_->window->findChild<QCheckBox*>(QStringLiteral("shortCheck2"));
  shortCheck->click();
  button("startButton4")->click();
  button("lossButton5")->click();

  // A clamped field shows its value at the commit; a refused one stops the write.
  const std::size_t before = w_->controller.log().size();
  chooseFromPageMenu(page, QStringLiteral("Записать параметры управления"));
  // The clamped time shows 254 right after the commit, while the refused norm keeps the typed text
  // and gets a tooltip.
  QCOMPARE(w_->edit("lossTimeEdit")->text(), QStringLiteral("254"));
  QCOMPARE(w_->edit("normEdit3")->text(), QStringLiteral("70000"));
  QCOMPARE(w_->edit("normEdit3")->toolTip(),
           QStringLiteral("Недопустимое значение. Допустимо: от 0 до 65535"));
  QCOMPARE(w_->messages.texts,
           std::vector<std::string>{"Поле \"Норма 3\": недопустимое значение \"70000\" "
                                    "(допустимо: от 0 до 65535).\nНичего не записано."});
  // A refused field queues nothing, whatever the other fields hold.
  QCOMPARE(w_->state.nextCommand.load(), 0);

  TypeInto(w_->edit("normEdit3"), QStringLiteral("4464"));
  TypeInto(w_->edit("dacStartEdit1"), QStringLiteral("0"));
  chooseFromPageMenu(page, QStringLiteral("Записать параметры управления"));
  // Still one message, so the second, valid write raised none.
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  // Snapshot of what was committed, taken before the controller's read-back replaces the copy.
  const SettingsBlock written = w_->state.settingsCopy;
  QCOMPARE(int(written.lossTime), 254);
  QCOMPARE(std::uint16_t{written.norm[2]}, std::uint16_t{4464});

  waitForReadBack(CMD_WriteSettings, CMD_ReadSettings);
  for (const std::string& name : w_->requestsSince(before)) {
    if (name == "write-settings") break;
    QVERIFY2(name != "write-settings", "the refused write was sent");
  }
  // The bytes read back equal the bytes written, so the controller kept every field as the page
  // committed it.
  QVERIFY(SameBytes(w_->state.settingsCopy, written));
  QCOMPARE(w_->edit("normEdit3")->text(), QStringLiteral("4464"));
  QCOMPARE(w_->edit("dacStartEdit2")->text(), QStringLiteral("77"));
  // shortCheck2 reflects bit 0x02 of shortMonitor.
  QCOMPARE(shortCheck->isChecked(), (written.shortMonitor & 0x02) != 0);
  QVERIFY(!page->HasUnwrittenChanges());
  QCOMPARE(w_->label("writeStatusLine")->text(), QStringLiteral("Параметры управления записаны"));
}

// Fields nobody touched keep the controller's exact bytes through a visit and a write: values the
// pages' conversions would change (a fault limit FFFF, a start value that does not print exactly
// in two decimals, a link-loss time 0, a start frequency of 49.95 Hz).
void ParameterPagesTest::untouchedFieldsAreWrittenAsRead() {
  // Each block gets a value that the pages' conversions would not reproduce exactly, and each is
  // stored in the controller before the window opens.
  auto block = HostBlock<CalibrationBlock>(w_->controller.device().block(sim::Block::Calibration),
                                           BlockKind::Calibration);
  block.channels[1].faultMax = 0xFFFF;
  block.channels[2].startValue = 1.23456F;
  QVERIFY(w_->controller.device().setBlock(sim::Block::Calibration,
                                           WireImage(BlockKind::Calibration, &block)));
  auto settings = HostBlock<SettingsBlock>(w_->controller.device().block(sim::Block::Settings),
                                           BlockKind::Settings);
  settings.lossTime = 0;
  QVERIFY(w_->controller.device().setBlock(sim::Block::Settings,
                                           WireImage(BlockKind::Settings, &settings)));
  auto regulation = HostBlock<RegulationBlock>(w_->controller.device().block(sim::Block::Regulation),
                                               BlockKind::Regulation);
  regulation.startFrequency = 49.95F;
  QVERIFY(w_->controller.device().setBlock(sim::Block::Regulation,
                                           WireImage(BlockKind::Regulation, &regulation)));
  // Captured after all the edits, so these are the exact bytes the first read delivers and the
  // writes must repeat.
  const auto calibrationImage = w_->controller.device().block(sim::Block::Calibration);
  const auto settingsImage = w_->controller.device().block(sim::Block::Settings);
  const auto regulationImage = w_->controller.device().block(sim::Block::Regulation);
  openWindow();
  showAndActivate();
  waitForBlockReads();
  CPMXSheet* sheet = w_->window->sheet();
  // Each tab in front when a main-menu command commits it.
  for (int tab : {0, 1, kCalibrationTab, 0}) {
    sheet->setCurrentIndex(tab);
    w_->menuItem(QStringLiteral("Прочитать серийный номер"))->trigger();
  }
  // One write at a time: a command placed before the engine took the one before replaces it.
  const std::size_t before = w_->controller.log().size();
  w_->menuItem(QStringLiteral("Записать калибровочные константы"))->trigger();
  // Each write is awaited before the next one is placed, so no pending command is replaced.
  const sim::LoggedRequest calibration = waitForRequest("write-calibration", before);
  w_->menuItem(QStringLiteral("Записать параметры управления"))->trigger();
  const sim::LoggedRequest written = waitForRequest("write-settings", before);
  chooseFromPageMenu(sheet->regulatePage(), QStringLiteral("Записать параметры регулирования"));
  const sim::LoggedRequest regulationWrite = waitForRequest("write-regulation", before);
  // Takes the first `size` bytes of an image; the image must be at least as long as the request
  // data.
  const auto wire = [](const std::vector<std::uint8_t>& image, std::size_t size) {
    return std::vector<std::uint8_t>(image.begin(), image.begin() + size);
  };
  QCOMPARE(calibration.data, wire(calibrationImage, calibration.data.size()));
  QCOMPARE(written.data, wire(settingsImage, written.data.size()));
  QCOMPARE(regulationWrite.data, wire(regulationImage, regulationWrite.data.size()));
}

void ParameterPagesTest::calibrationWriteIsReadBackAsThePageShowedIt() {
  openWindow();
  waitForBlockReads();
  CPMXSheet* sheet = w_->window->sheet();
  // The page was filled by the first read although its tab was never shown.
  QCOMPARE(w_->label("startCodeLabel1")->text(), QStringLiteral("0x0CCC"));
  QCOMPARE(w_->label("endCodeLabel1")->text(), QStringLiteral("0x3FFF"));
  sheet->setCurrentIndex(kCalibrationTab);
  TypeInto(w_->edit("startValueEdit1"), QStringLiteral("4"));
  TypeInto(w_->edit("endValueEdit1"), QStringLiteral("20"));
  TypeInto(w_->edit("startValueEdit5"), QStringLiteral("12345"));
  TypeInto(w_->edit("faultMinEdit2"), QStringLiteral("FFFF"));
  TypeInto(w_->edit("faultMaxEdit6"), QStringLiteral("12"));
  TypeInto(w_->edit("quartzEdit"), QStringLiteral("-1"));

  chooseFromPageMenu(sheet->calibratePage(), QStringLiteral("Записать калибровочные константы"));
  // Read right after the menu choice, so the commit has already run when the action returns.
  const CalibrationBlock written = w_->state.calibrationCopy;
  QCOMPARE(written.channels[0].startValue, 4.0F);
  // valueSpan is end minus start: 20 − 4 = 16.
  QCOMPARE(written.channels[0].valueSpan, 16.0F);

  waitForReadBack(CMD_WriteCalibrate, CMD_ReadCalibrate);
  QVERIFY(SameBytes(w_->state.calibrationCopy, written));
  const QStringList shown{w_->edit("startValueEdit1")->text(), w_->edit("endValueEdit1")->text(),
                          w_->edit("startValueEdit5")->text(), w_->edit("faultMinEdit2")->text(),
                          w_->edit("faultMaxEdit6")->text(),   w_->edit("quartzEdit")->text()};
  // 12345 comes back as 9999.99, FFFF as FFC0, 12 as four hex digits, and the quartz value −1 as
  // 4294967295, which is 2^32 − 1.
  QCOMPARE(shown, (QStringList{"4.00", "20.00", "9999.99", "FFC0", "0012", "4294967295"}));
}

void ParameterPagesTest::calibrationAsksFirstAndCancelPlacesNothing() {
  openWindow();
  showAndActivate();
  waitForBlockReads();
  w_->window->sheet()->setCurrentIndex(kCalibrationTab);
  QLineEdit* channel = w_->edit("channelEdit");
  QTest::mouseClick(channel, Qt::LeftButton);
  channel->selectAll();
  QTest::keyClicks(channel, QStringLiteral("3"));

  // Every question is answered Cancel until answerOk is set again.
  w_->messages.answerOk = false;
  const std::size_t before = w_->controller.log().size();
  QTest::mouseClick(button("calibrateStartButton"), Qt::LeftButton);
  QCOMPARE(w_->messages.questions,
           std::vector<std::string>{"Выполнить калибровку канала  №3 (начальная точка, 4mA)?"});
  QCOMPARE(w_->state.nextCommand.load(), 0);
  // The main menu asks the same question.
  w_->menuItem(QStringLiteral("Калибровать конечную точку"))->trigger();
  QCOMPARE(w_->messages.questions.back(),
           std::string("Выполнить калибровку канала  №3 (конечная точка, 20mA)?"));
  QCOMPARE(w_->state.nextCommand.load(), 0);
  // Two polls later nothing has been calibrated.
  QVERIFY(w_->controller.log().waitForSize(before + 2, std::chrono::milliseconds(kWait)));
  for (const std::string& name : w_->requestsSince(before)) QVERIFY(name != "calibrate");

  w_->messages.answerOk = true;
  QTest::mouseClick(button("calibrateStartButton"), Qt::LeftButton);
  // Three questions: two cancelled and the one accepted now.
  QCOMPARE(w_->messages.questions.size(), std::size_t{3});
  // Channel 3 start point is sent as 02 00.
  QCOMPARE(waitForRequest("calibrate", before).data, (std::vector<std::uint8_t>{0x02, 0x00}));

  // The page's own menu items ask the same question: Cancel places nothing, OK calibrates.
  w_->messages.answerOk = false;
  chooseFromPageMenu(w_->window->sheet()->calibratePage(),
                     QStringLiteral("Калабровать конечную точку"));
  QCOMPARE(w_->messages.questions.size(), std::size_t{4});
  QCOMPARE(w_->messages.questions.back(),
           std::string("Выполнить калибровку канала  №3 (конечная точка, 20mA)?"));
  QCOMPARE(w_->state.nextCommand.load(), 0);
  w_->messages.answerOk = true;
  // A new starting index, so the calibration request already logged after `before` is not matched
  // again.
  const std::size_t menuStart = w_->controller.log().size();
  chooseFromPageMenu(w_->window->sheet()->calibratePage(),
                     QStringLiteral("Калабровать конечную точку"));
  QCOMPARE(w_->messages.questions.size(), std::size_t{5});
  // The end point differs from the start point only in the second byte: 02 01.
  QCOMPARE(waitForRequest("calibrate", menuStart).data, (std::vector<std::uint8_t>{0x02, 0x01}));
}

void ParameterPagesTest::addressFieldsFollowTheRadixAndTheWrittenAddress() {
  openWindow();
  waitForBlockReads();
  QLineEdit* current = w_->edit("currentAddressEdit");
  QLineEdit* next = w_->edit("newAddressEdit");
  // The controller's address 0x70 shown in hex.
  QCOMPARE(current->text(), QStringLiteral("70"));
  TypeInto(next, QStringLiteral("7F"));
  w_->window->findChild<QRadioButton*>(QStringLiteral("decimalRadio"))->click();
  // In decimal, 0x70 becomes 112 and 0x7F becomes 127; the typed new address is converted as well.
  QCOMPARE(current->text(), QStringLiteral("112"));
  QCOMPARE(next->text(), QStringLiteral("127"));

  // An address outside 16..239 is refused visibly, never replaced by another without a word.
  TypeInto(next, QStringLiteral("300"));
  chooseFromPageMenu(w_->window->sheet()->settingsPage(), QStringLiteral("Записать новый адрес"));
  // The refused value stays in the field, and one message and no question are recorded.
  QCOMPARE(next->text(), QStringLiteral("300"));
  QCOMPARE(next->toolTip(), QStringLiteral("Недопустимое значение. Допустимо: от 16 до 239"));
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  QVERIFY(w_->messages.questions.empty());
  QCOMPARE(w_->state.nextCommand.load(), 0);

  TypeInto(next, QStringLiteral("44"));
  chooseFromPageMenu(w_->window->sheet()->settingsPage(), QStringLiteral("Записать новый адрес"));
  QCOMPARE(w_->messages.questions,
           std::vector<std::string>{"Записать новый адрес 0x2C вместо 0x70?"});
  QTRY_COMPARE_WITH_TIMEOUT(int(w_->controller.device().address()), 44, kWait);
  // The current-address field follows the address the controller now answers on.
  QTRY_COMPARE_WITH_TIMEOUT(current->text(), QStringLiteral("44"), kWait);

  w_->window->findChild<QRadioButton*>(QStringLiteral("hexRadio"))->click();
  // Switching back to hex shows both fields as 2C.
  QCOMPARE(current->text(), QStringLiteral("2C"));
  QCOMPARE(next->text(), QStringLiteral("2C"));
}

// A loaded file changes the copies; every page shows them, so the next commit keeps them.
void ParameterPagesTest::openedParameterFileReachesEveryPage() {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("station.sav"));
  {
    LinkState saved;
    // The file is written to a temporary folder, which is removed with `folder` when the test
    // ends.
    saved.paramFilePath = path.toStdString();
    saved.pollInterval = 7;
    saved.settingsCopy.lossTime = 42;
    saved.settingsCopy.norm[0] = 1111;
    saved.calibrationCopy.channels[0].startValue = 12.5F;
    saved.calibrationCopy.quartzHz = 1000;
    RecordingSink quiet;
    SaveParameters(saved, quiet);
    // No message means the save succeeded.
    QVERIFY(quiet.texts.empty());
  }
  openWindow();
  waitForBlockReads();
  // The page must not already show 1111, so the check after loading proves the file was read.
  QVERIFY(w_->edit("normEdit1")->text() != QStringLiteral("1111"));

  // Opening the file shows a modal dialog that blocks trigger(); this timer fires inside the
  // dialog's event loop every 20 ms until it finds the dialog.
  QTimer chooser;
  connect(&chooser, &QTimer::timeout, this, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    chooser.stop();
    // Typed as a user types it: the dialog's model may not have listed the folder yet.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, which is not public
  });
  chooser.start(20);
  w_->menuItem(QStringLiteral("Открыть"))->trigger();
  // A stopped timer means the dialog was found and accepted.
  QVERIFY(!chooser.isActive());

  const QStringList shown{w_->edit("normEdit1")->text(), w_->edit("lossTimeEdit")->text(),
                          w_->edit("pollEdit")->text(), w_->edit("startValueEdit1")->text(),
                          w_->edit("quartzEdit")->text()};
  QCOMPARE(shown, (QStringList{"1111", "42", "7", "12.50", "1000"}));
  // Committing after the load must keep the loaded values, which shows that every page displays
  // the new copies.
  w_->window->sheet()->CommitVisiblePage();
  w_->window->sheet()->calibratePage()->CommitEdits();
  QCOMPARE(std::uint16_t{w_->state.settingsCopy.norm[0]}, std::uint16_t{1111});
  QCOMPARE(w_->state.pollInterval.load(), 7);
  QCOMPARE(w_->state.calibrationCopy.quartzHz, 1000U);
}

// Creates the application and runs every test slot in turn; the .moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(ParameterPagesTest)
#include "parameter_pages_test.moc"
