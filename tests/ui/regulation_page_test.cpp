// The "Регулирование" page and the discrete-input dialog, through their widgets, in a window
// against its simulated controller.
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "link/commands.h"
#include "present/input_assignment.h"
#include "present/roles.h"
#include "ui/dialogs/din_dlg.h"
#include "ui/pages/list_dins.h"
#include "ui/pages/pmx_sheet.h"
#include "ui/pages/regulate_page.h"
#include "simulated_window.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 15000;
constexpr char kOnlyOneFrequency[] = "Может быть только один вход: \"Частота ПЧ*\".";

// The user opens the box's list and picks `item` with the mouse; the list closes.
void Choose(QComboBox* box, int item) { PickWithMouse(box, item); }

// The list opened and the item it shows picked again.
void PickShownAgain(QComboBox* box) { Choose(box, box->currentIndex()); }

}  // namespace

class RegulationPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void writeReachesTheControllerAndTheReadBackShowsIt();
  void editsShowWhatTheyStored();
  void outputRolesKeepTheirLevel();
  void frequencyBelongsToOneAnalogChannel();
  void keyboardChoiceCountsAtOnce();
  void refreshKeepsChangedFieldsAndWriteClearsTheirMarks();
  void readAsksBeforeItDropsChangedFields();
  void refusedFieldStopsTheWrite();
  void loadedFileIsNotOverwrittenByStaleTexts();
  void wiringDiagramIsDrawn();

  void inputDialogOpensOnlyOnTheSelectedRow();
  void inputDialogRefusesARoleAnotherInputHolds();
  void undefinedInputCodeSurvivesAnOkWithoutChoice();
  void cancelChangesNothing();

 private:
  // Shows the window with the page's tab once the engine has read the regulation block.
  void showPage();
  void setCopy(const RegulationBlock& block);
  // A right-click on the page's surface, then the context menu item `text`.
  void rightClickAndChoose(const char* text);
  void rightClick();
  QComboBox* combo(const char* name) const;
  QLineEdit* edit(const char* name) const;
  QPushButton* button(const char* name) const;
  CDInDlg* openInputDialog(int row);
  QString row(int r, int column) const;

  std::unique_ptr<SimulatedWindow> w_;
  CRegulatePage* page_ = nullptr;
  CListDIns* list_ = nullptr;
};

void RegulationPageTest::init() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  w_->openWindow();
  page_ = w_->window->findChild<CRegulatePage*>(QStringLiteral("regulatePage"));
  QVERIFY(page_);
  list_ = page_->inputList();
  showPage();
}

void RegulationPageTest::cleanup() { w_.reset(); }

void RegulationPageTest::showPage() {
  QTRY_VERIFY_WITH_TIMEOUT(w_->state.regulationRead, kWait);
  w_->window->sheet()->setCurrentWidget(page_);
  w_->window->show();
  w_->window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w_->window.get()));
}

void RegulationPageTest::setCopy(const RegulationBlock& block) {
  w_->state.regulationCopy = block;
  page_->RefreshFromBlock();
}

void RegulationPageTest::rightClick() {
  // Left of the diagram, above the discrete inputs: no control there.
  QTest::mouseClick(page_, Qt::RightButton, {}, DialogUnits().rect(170, 40, 1, 1).topLeft());
}

void RegulationPageTest::rightClickAndChoose(const char* text) {
  rightClick();
  auto* menu = page_->findChild<QMenu*>();
  QVERIFY(menu);
  QTRY_VERIFY(menu->isVisible());
  for (QAction* action : menu->actions()) {
    if (action->text() == QString::fromUtf8(text)) {
      menu->hide();
      action->trigger();
      return;
    }
  }
  QFAIL(text);
}

QComboBox* RegulationPageTest::combo(const char* name) const {
  return page_->findChild<QComboBox*>(QLatin1String(name));
}

QLineEdit* RegulationPageTest::edit(const char* name) const {
  return page_->findChild<QLineEdit*>(QLatin1String(name));
}

QPushButton* RegulationPageTest::button(const char* name) const {
  return page_->findChild<QPushButton*>(QLatin1String(name));
}

QString RegulationPageTest::row(int r, int column) const { return list_->text(r, column); }

CDInDlg* RegulationPageTest::openInputDialog(int r) {
  list_->selectRow(r);
  const QPoint at = list_->visualRect(list_->model()->index(r, 2)).center();
  QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, at);
  return list_->openDialog();
}

// --- the page ---

void RegulationPageTest::writeReachesTheControllerAndTheReadBackShowsIt() {
  // Each choice differs from what the controller holds.
  Choose(combo("controlMode"), 0);
  Choose(combo("outputRole2"), 6);  // "Индикатор Старт ПЧ"
  QTest::mouseClick(button("outputNormal2"), Qt::LeftButton);
  // The drive's frequency moves from channel 1, where the controller has it, to channel 4.
  Choose(combo("analogRole1"), 0);
  Choose(combo("analogRole4"), 1);
  TypeInto(edit("km2CheckMax"), QStringLiteral("1234"));
  TypeInto(edit("stopTime"), QStringLiteral("42"));
  TypeInto(edit("stopFrequency"), QStringLiteral("47.5"));
  QCOMPARE(w_->messages.texts, std::vector<std::string>{});

  const auto regulationReads = [this] {
    return std::count(w_->handled.begin(), w_->handled.end(), std::pair{int(CMD_ReadRegulate), 1});
  };
  const auto readsBefore = regulationReads();
  const std::size_t before = w_->controller.log().size();
  rightClickAndChoose("Записать параметры регулирования");
  const RegulationBlock written = w_->state.regulationCopy;
  // Typed while the write is on the line, before the window has handled its result: the good
  // write confirms what it carried, and this text stays marked through the read-back.
  TypeInto(edit("stopTime"), QStringLiteral("999"));
  QCOMPARE(int(written.controlMode), 0);
  QCOMPARE(int(written.outputRoles[1]), 0xB5);
  QCOMPARE(int(written.analogRoles[0]), 0);
  QCOMPARE(int(written.analogRoles[3]), 0x25);
  QCOMPARE(int(written.km2CheckMax), 1234);
  QCOMPARE(int(written.stopTime), 42);
  QCOMPARE(written.stopFrequency, 47.5f);

  const auto image = WireImage(BlockKind::Regulation, &written);
  const auto stored = [&] {
    const auto held = w_->controller.device().block(sim::Block::Regulation);
    return std::vector<std::uint8_t>(held.begin(), held.begin() + 52);
  };
  QTRY_VERIFY_WITH_TIMEOUT(stored() == std::vector<std::uint8_t>(image.begin(), image.begin() + 52),
                           kWait);

  // The engine reads the written block back; the page then shows what the controller holds,
  // but for the field typed since the write, which keeps its text and goes into the copy again.
  QTRY_VERIFY_WITH_TIMEOUT(regulationReads() > readsBefore, kWait);
  const auto requests = w_->requestsSince(before);
  QVERIFY(std::find(requests.begin(), requests.end(), "write-regulation") != requests.end());
  RegulationBlock typedSince = written;
  typedSince.stopTime = 999;
  QCOMPARE(std::memcmp(&w_->state.regulationCopy, &typedSince, sizeof written), 0);
  QCOMPARE(edit("stopTime")->text(), QStringLiteral("999"));
  QVERIFY(page_->IsChanged(edit("stopTime")));
  QVERIFY(!page_->IsChanged(edit("stopFrequency")));
  QCOMPARE(w_->label("writeStatusLine")->text(), QStringLiteral("Параметры регулирования записаны"));
  QCOMPARE(edit("stopFrequency")->text(), QStringLiteral("47.5"));
  QCOMPARE(combo("outputRole2")->currentIndex(), 6);
  QCOMPARE(button("outputNormal2")->text(), QStringLiteral("1"));
  QCOMPARE(combo("controlMode")->currentIndex(), 0);
  QCOMPARE(combo("analogRole4")->currentIndex(), 1);
}

// A clamped value is shown as stored at once; a text the field would wrap or read as 0 is
// refused: it stays, marked, with the allowed range in its tooltip, and stores nothing.
void RegulationPageTest::editsShowWhatTheyStored() {
  const RegulationBlock before = w_->state.regulationCopy;
  const struct {
    const char* edit;
    const char* typed;
    const char* shown;
    bool refused;
  } cases[] = {
      {"km1CheckMin", "70000", "70000", true},    {"km3CheckMax", "-1", "-1", true},
      {"restartDelay", "65536", "65535", false},  {"startTime", "-3", "-3", true},
      {"startFrequency", "-2.5", "-2.5", true},   {"stopFrequency", "12.34", "12.3", false},
      {"km2CheckMin", "abc", "abc", true},        {"stopTime", "1e3", "1e3", true},
  };
  for (const auto& c : cases) TypeInto(edit(c.edit), QString::fromUtf8(c.typed));
  rightClick();
  for (const auto& c : cases) {
    QCOMPARE(edit(c.edit)->text(), QString::fromUtf8(c.shown));
    QCOMPARE(edit(c.edit)->toolTip().startsWith(QStringLiteral("Недопустимое значение")), c.refused);
  }
  QCOMPARE(edit("km1CheckMin")->toolTip(),
           QStringLiteral("Недопустимое значение. Допустимо: от 0 до 65535"));
  const RegulationBlock& block = w_->state.regulationCopy;
  QCOMPARE(int(block.km1CheckMin), int(before.km1CheckMin));
  QCOMPARE(int(block.km3CheckMax), int(before.km3CheckMax));
  QCOMPARE(int(block.startTime), int(before.startTime));
  QCOMPARE(int(block.restartDelay), 65535);
  QCOMPARE(block.stopFrequency, 12.34f);
}

void RegulationPageTest::outputRolesKeepTheirLevel() {
  RegulationBlock block = w_->state.regulationCopy;
  block.outputRoles[2] = 0xC5;  // level 1 and a code no item stands for
  block.analogRoles[4] = 0xA5;  // not exactly the drive's frequency
  setCopy(block);
  QCOMPARE(combo("outputRole3")->currentText(), QStringLiteral("Не назначен"));
  QCOMPARE(button("outputNormal3")->text(), QStringLiteral("1"));
  QVERIFY(button("outputNormal3")->isChecked());
  QCOMPARE(combo("analogRole5")->currentIndex(), 0);
  // Shown as unassigned, the bytes stay until their boxes commit: not when the page is hidden
  // behind another tab, nor when the page's menu opens while they have no focus.
  w_->window->sheet()->setCurrentIndex(0);
  w_->window->sheet()->setCurrentWidget(page_);
  rightClick();
  QCOMPARE(int(w_->state.regulationCopy.outputRoles[2]), 0xC5);
  QCOMPARE(int(w_->state.regulationCopy.analogRoles[4]), 0xA5);

  PickShownAgain(combo("outputRole3"));
  QCOMPARE(int(w_->state.regulationCopy.outputRoles[2]), 0x80);
  PickShownAgain(combo("analogRole5"));
  QCOMPARE(int(w_->state.regulationCopy.analogRoles[4]), 0);

  Choose(combo("outputRole3"), 6);
  QCOMPARE(int(w_->state.regulationCopy.outputRoles[2]), 0xB5);
  QTest::mouseClick(button("outputNormal3"), Qt::LeftButton);
  QCOMPARE(button("outputNormal3")->text(), QStringLiteral("0"));
  QCOMPARE(int(w_->state.regulationCopy.outputRoles[2]), 0x35);
}

void RegulationPageTest::frequencyBelongsToOneAnalogChannel() {
  RegulationBlock block = w_->state.regulationCopy;
  std::fill(std::begin(block.analogRoles), std::end(block.analogRoles), 0);
  block.analogRoles[0] = 0x25;
  setCopy(block);

  Choose(combo("analogRole2"), 1);
  QCOMPARE(w_->messages.texts, std::vector<std::string>{kOnlyOneFrequency});
  QCOMPARE(combo("analogRole2")->currentIndex(), 0);
  QCOMPARE(int(w_->state.regulationCopy.analogRoles[1]), 0);

  Choose(combo("analogRole1"), 1);  // again on the channel that holds it
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  QCOMPARE(int(w_->state.regulationCopy.analogRoles[0]), 0x25);

  // Once the first channel gives it up, another may take it.
  Choose(combo("analogRole1"), 0);
  Choose(combo("analogRole2"), 1);
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  QCOMPARE(int(w_->state.regulationCopy.analogRoles[0]), 0);
  QCOMPARE(int(w_->state.regulationCopy.analogRoles[1]), 0x25);
}

// A choice made with the keys counts as soon as it is made, on the closed box as in the list.
void RegulationPageTest::keyboardChoiceCountsAtOnce() {
  RegulationBlock block = w_->state.regulationCopy;
  block.outputRoles[0] = 0x00;
  block.controlMode = 0x00;
  std::fill(std::begin(block.analogRoles), std::end(block.analogRoles), 0);
  setCopy(block);

  QComboBox* output = combo("outputRole1");
  output->setFocus();
  QTRY_VERIFY(output->hasFocus());
  QTest::keyClick(output, Qt::Key_Down);
  QCOMPARE(output->currentIndex(), 1);
  QCOMPARE(int(w_->state.regulationCopy.outputRoles[0]), 0x30);

  PickWithKeys(combo("controlMode"), 1);
  QCOMPARE(int(w_->state.regulationCopy.controlMode), 0x20);

  // A second "Частота ПЧ*" is refused the moment the list closes, not at the next focus loss.
  PickWithKeys(combo("analogRole3"), 1);
  QCOMPARE(int(w_->state.regulationCopy.analogRoles[2]), 0x25);
  QCOMPARE(w_->messages.texts, std::vector<std::string>{});
  PickWithKeys(combo("analogRole4"), 1);
  QCOMPARE(w_->messages.texts, std::vector<std::string>{kOnlyOneFrequency});
  QCOMPARE(combo("analogRole4")->currentIndex(), 0);
}

// A re-read (here, the one after every failed exchange) overwrites only what the user left alone;
// the changed fields keep their text, are marked with the controller's value in their tooltip
// and go into the copy again, and a good write clears the marks.
void RegulationPageTest::refreshKeepsChangedFieldsAndWriteClearsTheirMarks() {
  const RegulationBlock read = w_->state.regulationCopy;
  TypeInto(edit("km1CheckMin"), QStringLiteral("600"));
  Choose(combo("outputRole2"), 6);
  QTest::mouseClick(button("outputNormal4"), Qt::LeftButton);
  QVERIFY(page_->IsChanged(edit("km1CheckMin")));
  QVERIFY(!page_->IsChanged(edit("km1CheckMax")));
  // Input 2's level, through its dialog.
  CDInDlg* dialog = openInputDialog(1);
  QVERIFY(dialog);
  auto* level = dialog->findChild<QPushButton*>(QStringLiteral("normalCheck"));
  auto* role = dialog->findChild<QComboBox*>(QStringLiteral("roleCombo"));
  QVERIFY(level->toolTip().isEmpty());
  QTest::mouseClick(level, Qt::LeftButton);
  QCOMPARE(level->toolTip(), QStringLiteral("Изменено, не записано. В контроллере: ") +
                                 QString::fromUtf8(LevelText(NormalLevel(read.inputRoles[1]))));
  QVERIFY(level->autoFillBackground());
  QVERIFY(role->toolTip().isEmpty());
  QTest::mouseClick(level, Qt::LeftButton);  // back to the controller's level: no mark
  QVERIFY(level->toolTip().isEmpty());
  QTest::mouseClick(level, Qt::LeftButton);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  QTRY_VERIFY(!list_->openDialog());
  const auto rowMark = [this](int r, int role) { return list_->model()->index(r, 2).data(role); };
  QVERIFY(rowMark(1, Qt::BackgroundRole).isValid());
  QVERIFY(!rowMark(0, Qt::BackgroundRole).isValid());

  RegulationBlock fresh = read;
  fresh.km1CheckMin = 500;
  fresh.km1CheckMax = 4321;
  fresh.outputRoles[1] = 0x00;
  setCopy(fresh);
  QCOMPARE(edit("km1CheckMin")->text(), QStringLiteral("600"));
  QCOMPARE(edit("km1CheckMin")->toolTip(), QStringLiteral("Изменено, не записано. В контроллере: 500"));
  const QColor changedColour = edit("km1CheckMin")->palette().color(QPalette::Base);
  QCOMPARE(rowMark(1, Qt::BackgroundRole).value<QColor>(), changedColour);
  QCOMPARE(rowMark(1, Qt::ToolTipRole).toString(),
           QStringLiteral("Изменено, не записано. В контроллере: ") +
               QString::fromStdString(InputRoleText(fresh.inputRoles[1])));
  QCOMPARE(NormalLevel(w_->state.regulationCopy.inputRoles[1]), !NormalLevel(fresh.inputRoles[1]));
  QCOMPARE(edit("km1CheckMax")->text(), QStringLiteral("4321"));
  QCOMPARE(combo("outputRole2")->currentIndex(), 6);
  const RegulationBlock& copy = w_->state.regulationCopy;
  QCOMPARE(int(copy.km1CheckMin), 600);
  QCOMPARE(int(copy.km1CheckMax), 4321);
  QCOMPARE(int(copy.outputRoles[1]), 0x35);
  QCOMPARE(NormalLevel(copy.outputRoles[3]), !NormalLevel(read.outputRoles[3]));

  const std::size_t before = w_->controller.log().size();
  rightClickAndChoose("Записать параметры регулирования");
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        const auto entries = w_->controller.log().entries();
        for (std::size_t i = before; i < entries.size(); ++i) {
          if (entries[i].command == "write-regulation") return true;
        }
        return false;
      }(),
      kWait);
  QTRY_VERIFY_WITH_TIMEOUT(!page_->IsChanged(edit("km1CheckMin")), kWait);
  QVERIFY(!page_->HasUnwrittenChanges());
  QCOMPARE(edit("km1CheckMin")->toolTip(), QString());
  QVERIFY(!rowMark(1, Qt::BackgroundRole).isValid());
  QVERIFY(!rowMark(1, Qt::ToolTipRole).isValid());
}

// "Прочитать ..." asks before it replaces changed fields; Cancel keeps them and reads nothing.
void RegulationPageTest::readAsksBeforeItDropsChangedFields() {
  TypeInto(edit("restartDelay"), QStringLiteral("7"));
  w_->messages.answerOk = false;
  rightClickAndChoose("Прочитать параметры регудирования");
  QCOMPARE(w_->messages.questions.size(), std::size_t{1});
  QCOMPARE(w_->state.nextCommand.load(), 0);
  QVERIFY(page_->IsChanged(edit("restartDelay")));

  w_->messages.answerOk = true;
  const auto reads = [this] {
    return std::count(w_->handled.begin(), w_->handled.end(), std::pair{int(CMD_ReadRegulate), 1});
  };
  const auto readsBefore = reads();
  rightClickAndChoose("Прочитать параметры регудирования");
  QCOMPARE(w_->messages.questions.size(), std::size_t{2});
  QTRY_VERIFY_WITH_TIMEOUT(reads() > readsBefore, kWait);
  QVERIFY(!page_->IsChanged(edit("restartDelay")));
  QCOMPARE(edit("restartDelay")->text(), QString::number(w_->state.regulationCopy.restartDelay));
  QVERIFY(edit("restartDelay")->text() != QStringLiteral("7"));

  // Nothing changed: no question.
  rightClickAndChoose("Прочитать параметры регудирования");
  QCOMPARE(w_->messages.questions.size(), std::size_t{2});
}

// A write that includes a refused field sends nothing and says which field it is.
void RegulationPageTest::refusedFieldStopsTheWrite() {
  TypeInto(edit("km2CheckMin"), QStringLiteral("70000"));
  const std::size_t before = w_->controller.log().size();
  rightClickAndChoose("Записать параметры регулирования");
  QCOMPARE(w_->messages.texts,
           std::vector<std::string>{"Поле \"КМ2 включен: Min\": недопустимое значение \"70000\" "
                                    "(допустимо: от 0 до 65535).\nНичего не записано."});
  QCOMPARE(w_->state.nextCommand.load(), 0);
  QVERIFY(w_->controller.log().waitForSize(before + 3, std::chrono::milliseconds(kWait)));
  for (const std::string& name : w_->requestsSince(before)) QVERIFY(name != "write-regulation");
}

void RegulationPageTest::loadedFileIsNotOverwrittenByStaleTexts() {
  TypeInto(edit("restartDelay"), QStringLiteral("5"));
  rightClick();
  // A parameter file brings other values into the window copy.
  RegulationBlock loaded = w_->state.regulationCopy;
  loaded.restartDelay = 77;
  loaded.startFrequency = 3.5f;
  w_->state.regulationCopy = loaded;
  w_->window->sheet()->RefreshPagesFromFile();
  QCOMPARE(edit("restartDelay")->text(), QStringLiteral("77"));
  QVERIFY(!page_->HasUnwrittenChanges());

  rightClick();
  QCOMPARE(int(w_->state.regulationCopy.restartDelay), 77);
  QCOMPARE(w_->state.regulationCopy.startFrequency, 3.5f);
}

void RegulationPageTest::wiringDiagramIsDrawn() {
  auto* diagram = page_->findChild<QWidget*>(QStringLiteral("wiringDiagram"));
  QVERIFY(diagram);
  QCOMPARE(diagram->geometry(), DialogUnits().rect(191, 4, 248, 85));
  const QImage drawn = diagram->grab().toImage();
  // Black lines on white: more than the frame and fewer than a filled area.
  int dark = 0;
  for (int y = 2; y < drawn.height() - 2; ++y) {
    for (int x = 2; x < drawn.width() - 2; ++x) dark += qGray(drawn.pixel(x, y)) < 96;
  }
  QVERIFY2(dark > drawn.width() * 4, qPrintable(QString::number(dark)));
  QVERIFY2(dark < drawn.width() * drawn.height() / 4, qPrintable(QString::number(dark)));
}

// --- the discrete-input dialog ---

void RegulationPageTest::inputDialogOpensOnlyOnTheSelectedRow() {
  QCOMPARE(list_->rowCount(), 13);
  for (int r = 0; r < 13; ++r) QCOMPARE(row(r, 3), r >= 11 ? QStringLiteral("220V") : QString());
  list_->selectRow(4);
  const QPoint other = list_->visualRect(list_->model()->index(2, 2)).center();
  QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, other);
  QVERIFY(!list_->openDialog());
  QCOMPARE(list_->selectionModel()->selectedRows().first().row(), 2);  // selected by the click
  QTest::mouseClick(list_->viewport(), Qt::RightButton, {},
                    QPoint(10, list_->viewport()->height() - 2));  // below the last row
  QVERIFY(!list_->openDialog());

  CDInDlg* dialog = openInputDialog(2);
  QVERIFY(dialog);
  QCOMPARE(dialog->windowTitle(), QStringLiteral("Дискретный вход №3"));
  dialog->reject();
}

void RegulationPageTest::inputDialogRefusesARoleAnotherInputHolds() {
  RegulationBlock block{};
  block.inputRoles[2] = 0x21;  // input 3: pump 1
  block.inputRoles[4] = 0x23;  // input 5: automatic mode
  setCopy(block);
  CDInDlg* dialog = openInputDialog(2);
  QVERIFY(dialog);
  auto* role = dialog->findChild<QComboBox*>(QStringLiteral("roleCombo"));
  auto* level = dialog->findChild<QPushButton*>(QStringLiteral("normalCheck"));
  QCOMPARE(role->currentIndex(), 1);
  QCOMPARE(level->text(), QStringLiteral("0"));

  Choose(role, 3);
  QCOMPARE(w_->messages.texts,
           std::vector<std::string>{"Может быть только один вход: \"Автоматический режим ПЧ*\"."});
  QCOMPARE(role->currentIndex(), 1);
  Choose(role, 1);  // its own role again
  Choose(role, 0);  // "Не назначен" is never refused
  Choose(role, 4);
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  QTest::mouseClick(level, Qt::LeftButton);
  QCOMPARE(level->text(), QStringLiteral("1"));

  // A regulation read while the dialog is open replaces the copy; OK writes only its own byte.
  w_->state.regulationCopy.inputRoles[8] = 0x27;
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  QCOMPARE(int(w_->state.regulationCopy.inputRoles[2]), 0xA4);
  QCOMPARE(int(w_->state.regulationCopy.inputRoles[8]), 0x27);
  QCOMPARE(int(w_->state.regulationCopy.inputRoles[4]), 0x23);
  QCOMPARE(row(2, 1), QStringLiteral("1"));
  QCOMPARE(row(2, 2), QStringLiteral("Ручной режим ПЧ"));
}

void RegulationPageTest::undefinedInputCodeSurvivesAnOkWithoutChoice() {
  RegulationBlock block{};
  block.inputRoles[5] = 0xC5;  // level 1, undefined code 0x45
  setCopy(block);
  QCOMPARE(row(5, 2), QStringLiteral("Не определен"));
  QCOMPARE(row(5, 1), QStringLiteral("1"));

  CDInDlg* dialog = openInputDialog(5);
  QVERIFY(dialog);
  auto* role = dialog->findChild<QComboBox*>(QStringLiteral("roleCombo"));
  auto* level = dialog->findChild<QPushButton*>(QStringLiteral("normalCheck"));
  QCOMPARE(role->currentIndex(), 0);
  QVERIFY(level->isChecked());
  QCOMPARE(level->text(), QStringLiteral("1"));
  dialog->accept();
  QCOMPARE(int(w_->state.regulationCopy.inputRoles[5]), 0xC5);

  // Picking the item the box shows again changes nothing either; another role replaces the
  // code and the level stays.
  dialog = openInputDialog(5);
  QVERIFY(dialog);
  PickShownAgain(dialog->findChild<QComboBox*>(QStringLiteral("roleCombo")));
  dialog->accept();
  QCOMPARE(int(w_->state.regulationCopy.inputRoles[5]), 0xC5);
  dialog = openInputDialog(5);
  QVERIFY(dialog);
  Choose(dialog->findChild<QComboBox*>(QStringLiteral("roleCombo")), 4);
  dialog->accept();
  QCOMPARE(int(w_->state.regulationCopy.inputRoles[5]), 0xA4);
  QCOMPARE(row(5, 2), QStringLiteral("Ручной режим ПЧ"));

  // A re-read keeps what the dialog set until the block is written: the role the user chose,
  // the level the controller holds, since the user left it alone.
  RegulationBlock fresh = w_->state.regulationCopy;
  fresh.inputRoles[5] = 0x21;
  setCopy(fresh);
  QCOMPARE(int(w_->state.regulationCopy.inputRoles[5]), 0x24);
  QVERIFY(page_->HasUnwrittenChanges());
}

void RegulationPageTest::cancelChangesNothing() {
  RegulationBlock block{};
  block.inputRoles[0] = 0x26;
  setCopy(block);
  CDInDlg* dialog = openInputDialog(0);
  QVERIFY(dialog);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("normalCheck")), Qt::LeftButton);
  auto* role = dialog->findChild<QComboBox*>(QStringLiteral("roleCombo"));
  Choose(role, 7);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                    Qt::LeftButton);
  QTRY_VERIFY(!list_->openDialog());
  QCOMPARE(int(w_->state.regulationCopy.inputRoles[0]), 0x26);
  QCOMPARE(row(0, 1), QStringLiteral("0"));
  QCOMPARE(row(0, 2), QStringLiteral("Наличие сети 380V"));
}

QTEST_MAIN(RegulationPageTest)
#include "regulation_page_test.moc"
