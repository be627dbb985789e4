// The window's journal of controller changes: a write from a page leaves its record, with the
// fields it changed, and "Журнал записей" lists it; the chosen fields of a comparison, written
// over several blocks, are one record however the writing ends; a journal that cannot be written
// stops no write and is said once.
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <fstream>

#include "app/journal_file.h"
#include "app/param_file.h"
#include "link/commands.h"
#include "present/compare_texts.h"
#include "present/journal_text.h"
#include "simulated_window.h"
#include "ui/dialogs/compare_dlg.h"
#include "ui/main/compare_commands.h"
#include "ui/main/journal_dlg.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 30000;

template <typename Block>
Block HostBlock(std::vector<std::uint8_t> wire, BlockKind kind) {
  ConvertBlock(kind, wire.data());
  Block block;
  std::memcpy(&block, wire.data(), sizeof block);
  return block;
}

}  // namespace

class JournalTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void aPageWriteIsRecordedAndListed();
  void chosenFieldsOfTwoBlocksAreOneRecord();
  void aCancelledWriteOfChosenFieldsIsOneRecordOfWhatWentOut();
  void anUnwritableJournalStopsNoWriteAndIsSaidOnce();

 private:
  void start();
  // Types a link-loss time and writes the settings from the main menu until the controller has it.
  void writeLossTime(const QString& text);
  // Compares the controller with a file of its own blocks in which the link-loss time is 9 and
  // the restart delay 300 s, and writes both from the comparison, the questions answered "OK".
  void writeTwoChosenFields();

  std::string file_;

  std::unique_ptr<QTemporaryDir> state_;
  std::unique_ptr<SimulatedWindow> w_;
};

void JournalTest::init() {
  state_ = std::make_unique<QTemporaryDir>();
  qputenv("XDG_STATE_HOME", state_->path().toLocal8Bit());
}

void JournalTest::cleanup() {
  w_.reset();
  state_.reset();
}

void JournalTest::start() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  w_->openWindow();
  // The window has shown the controller's settings and version: a write carries them.
  const auto handled = [this](int code) {
    return std::count(w_->handled.begin(), w_->handled.end(), std::pair{code, 1}) > 0;
  };
  QTRY_VERIFY_WITH_TIMEOUT(handled(CMD_ReadSettings) && handled(CMD_ReadVersion), kWait);
}

void JournalTest::writeLossTime(const QString& text) {
  TypeInto(w_->edit("lossTimeEdit"), text);
  w_->menuItem(QStringLiteral("Записать параметры управления"))->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(QString::number(w_->controller.device().block(sim::Block::Settings)[1]), text, kWait);
}

void JournalTest::writeTwoChosenFields() {
  LinkState set;
  set.settingsCopy = HostBlock<SettingsBlock>(w_->controller.device().block(sim::Block::Settings), BlockKind::Settings);
  set.regulationCopy =
      HostBlock<RegulationBlock>(w_->controller.device().block(sim::Block::Regulation), BlockKind::Regulation);
  set.calibrationCopy =
      HostBlock<CalibrationBlock>(w_->controller.device().block(sim::Block::Calibration), BlockKind::Calibration);
  QVERIFY(set.settingsCopy.lossTime != 9 && set.regulationCopy.restartDelay != 300);
  set.settingsCopy.lossTime = 9;
  set.regulationCopy.restartDelay = 300;
  set.paramFilePath = state_->filePath(QStringLiteral("two.sav")).toStdString();
  QVERIFY(!SaveParameterFile(set));
  file_ = set.paramFilePath;

  CompareCommands* compare = w_->window->compare();
  compare->CompareWithFile(file_);
  QTRY_VERIFY_WITH_TIMEOUT(compare->dialog() != nullptr, kWait);
  QCOMPARE(compare->dialog()->ChosenKeys(), (std::vector<std::string>{"settings.lossTime", "regulation.restartDelay"}));
  w_->messages.answerOk = true;
  compare->dialog()->findChild<QPushButton*>(QStringLiteral("writeChosenButton"))->click();
}

void JournalTest::chosenFieldsOfTwoBlocksAreOneRecord() {
  start();
  const int lossTime = w_->controller.device().block(sim::Block::Settings)[1];
  writeTwoChosenFields();
  if (QTest::currentTestFailed()) return;
  QTRY_VERIFY_WITH_TIMEOUT(std::find(w_->messages.texts.begin(), w_->messages.texts.end(), WriteVerifiedText(2)) !=
                               w_->messages.texts.end(),
                           kWait);

  const std::vector<JournalRecord> records = ReadJournal(DefaultJournalPath()).records;
  QCOMPARE(records.size(), std::size_t{1});
  const JournalRecord& record = records[0];
  QCOMPARE(record.action, JournalAction::Restore);
  QCOMPARE(record.subject, file_);
  QCOMPARE(record.outcome, JournalOutcome::Confirmed);
  QCOMPARE(record.serialNumber, std::string("15.07.001"));
  QCOMPARE(record.fields.size(), std::size_t{2});
  QCOMPARE(record.fields[0].key, std::string("settings.lossTime"));
  QCOMPARE(record.fields[0].oldValue, std::to_string(lossTime) + " сек");
  QCOMPARE(record.fields[0].newValue, std::string("9 сек"));
  QCOMPARE(record.fields[1].key, std::string("regulation.restartDelay"));
  QCOMPARE(record.fields[1].newValue, std::string("300 сек"));
}

// Cancelled while the first block's write is placed: the engine still writes that block, and the
// record waits for it; the second block never goes out.
void JournalTest::aCancelledWriteOfChosenFieldsIsOneRecordOfWhatWentOut() {
  start();
  const std::size_t before = w_->controller.log().size();
  writeTwoChosenFields();
  if (QTest::currentTestFailed()) return;
  auto* progress = w_->window->findChild<QProgressDialog*>(QStringLiteral("compareProgress"));
  QVERIFY(progress != nullptr);
  progress->findChild<QPushButton*>()->click();

  const std::string path = DefaultJournalPath();
  QTRY_COMPARE_WITH_TIMEOUT(ReadJournal(path).records.size(), std::size_t{1}, kWait);
  const JournalRecord record = ReadJournal(path).records[0];
  QCOMPARE(record.action, JournalAction::Restore);
  QCOMPARE(record.outcome, JournalOutcome::Written);
  QCOMPARE(record.fields.size(), std::size_t{1});
  QCOMPARE(record.fields[0].key, std::string("settings.lossTime"));
  QCOMPARE(w_->controller.device().block(sim::Block::Settings)[1], std::uint8_t{9});
  QTest::qWait(500);
  const std::vector<std::string> requests = w_->requestsSince(before);
  QVERIFY(std::find(requests.begin(), requests.end(), "write-regulation") == requests.end());
  QCOMPARE(ReadJournal(path).records.size(), std::size_t{1});
}

void JournalTest::aPageWriteIsRecordedAndListed() {
  start();
  const int before = w_->state.settingsCopy.lossTime;
  QVERIFY(before != 7);
  writeLossTime(QStringLiteral("7"));

  const std::string path = DefaultJournalPath();
  QVERIFY(path.starts_with(state_->path().toStdString()));
  QTRY_COMPARE_WITH_TIMEOUT(ReadJournal(path).records.size(), std::size_t{1}, kWait);
  const JournalRecord record = ReadJournal(path).records[0];
  QCOMPARE(record.action, JournalAction::WriteSettings);
  QCOMPARE(record.outcome, JournalOutcome::Confirmed);
  QCOMPARE(record.program, std::string("kvn5412ds"));
  QCOMPARE(record.serialNumber, std::string("15.07.001"));
  QCOMPARE(record.fields.size(), std::size_t{1});
  const QString change = QString::fromStdString(FieldChangeText(record.fields[0]));
  QCOMPARE(change, QStringLiteral("Выходы/Адрес / Состояние выходов / Время отсутствия связи: %1 сек → 7 сек").arg(before));

  w_->menuItem(QStringLiteral("Журнал записей"))->trigger();
  auto* dialog = w_->window->journalDialog();
  QVERIFY(dialog != nullptr && dialog->isVisible());
  auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("journalList"));
  QCOMPARE(list->topLevelItemCount(), 1);
  QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("Запись параметров управления"));
  QCOMPARE(list->topLevelItem(0)->text(3), change);
  QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("Подтверждено чтением"));

  // The filters keep the record for its own controller only.
  auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("addressFilter"));
  auto* serial = dialog->findChild<QLineEdit*>(QStringLiteral("serialFilter"));
  address->setText(QStringLiteral("71"));
  QCOMPARE(list->topLevelItemCount(), 0);
  address->setText(QStringLiteral("0x70"));
  QCOMPARE(list->topLevelItemCount(), 1);
  serial->setText(QStringLiteral("16.01"));
  QCOMPARE(list->topLevelItemCount(), 0);
  serial->setText(QStringLiteral("15.07"));
  QCOMPARE(list->topLevelItemCount(), 1);

  // A second write, shown newest first once the list is read again.
  writeLossTime(QStringLiteral("8"));
  QTRY_COMPARE_WITH_TIMEOUT(ReadJournal(path).records.size(), std::size_t{2}, kWait);
  w_->menuItem(QStringLiteral("Журнал записей"))->trigger();
  QCOMPARE(list->topLevelItemCount(), 2);
  QVERIFY(list->topLevelItem(0)->text(3).endsWith(QStringLiteral("7 сек → 8 сек")));
}

void JournalTest::anUnwritableJournalStopsNoWriteAndIsSaidOnce() {
  // A file stands where the journal's folder would be made.
  const QString blocked = state_->filePath(QStringLiteral("blocked"));
  std::ofstream(blocked.toStdString()) << "x";
  qputenv("XDG_STATE_HOME", blocked.toLocal8Bit());
  start();
  const auto said = [this] {
    return std::count_if(w_->messages.texts.begin(), w_->messages.texts.end(), [](const std::string& text) {
      return text.starts_with("Журнал записей не ведётся: файл " + DefaultJournalPath() + " ");
    });
  };
  writeLossTime(QStringLiteral("7"));
  QTRY_COMPARE_WITH_TIMEOUT(w_->label("writeStatusLine")->text(), QStringLiteral("Параметры управления записаны"), kWait);
  QTRY_COMPARE_WITH_TIMEOUT(said(), 1, kWait);
  // The second write's record is due once its block has been read back.
  writeLossTime(QStringLiteral("8"));
  const auto reads = std::count(w_->handled.begin(), w_->handled.end(), std::pair{CMD_ReadSettings, 1});
  QTRY_VERIFY_WITH_TIMEOUT(std::count(w_->handled.begin(), w_->handled.end(), std::pair{CMD_ReadSettings, 1}) > reads,
                           kWait);
  QCOMPARE(said(), 1);
}

QTEST_MAIN(JournalTest)
#include "journal_test.moc"
