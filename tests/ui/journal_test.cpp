// The window's journal of controller changes: a write from a page leaves its record, with the
// fields it changed, and "Журнал записей" lists it; a journal that cannot be written stops no
// write and is said once.
#include <QTreeWidget>
#include <QtTest>

#include <fstream>

#include "app/journal_file.h"
#include "link/commands.h"
#include "present/journal_text.h"
#include "simulated_window.h"
#include "ui/main/journal_dlg.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 30000;

}  // namespace

class JournalTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void aPageWriteIsRecordedAndListed();
  void anUnwritableJournalStopsNoWriteAndIsSaidOnce();

 private:
  void start();
  // Types a link-loss time and writes the settings from the main menu until the controller has it.
  void writeLossTime(const QString& text);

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
