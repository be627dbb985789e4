// File → "Сравнить с файлом...": the controller's blocks (read first when they have not been)
// against a file, the rows checked at first, and "Записать выбранное" writing exactly the chosen
// fields; "Сравнить два файла..." and saving the table.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>

#include "app/param_file.h"
#include "link/commands.h"
#include "present/compare_texts.h"
#include "simulated_window.h"
#include "ui/dialogs/compare_dlg.h"
#include "ui/main/compare_commands.h"

using namespace kvn;
using namespace kvn::test;

namespace {

// Timeout in milliseconds for the QTRY waits.
constexpr int kWait = 30000;

// Converts a wire-order block to host order in place (wire is a copy, so the controller's bytes
// stay as they are), then copies its first sizeof(Block) bytes into the struct.
template <typename Block>
Block HostBlock(std::vector<std::uint8_t> wire, BlockKind kind) {
  ConvertBlock(kind, wire.data());
  Block block;
  std::memcpy(&block, wire.data(), sizeof block);
  return block;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// folder_ is declared before w_, so the window is destroyed before the temporary folder is
// removed.
class CompareTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { w_.reset(); }

  void chosenFieldsAloneReachTheControllerAndAreReadBack();
  void twoFilesAreComparedAndTheTableSaved();

 private:
  // A parameter file holding the controller's present blocks, with three fields changed: the
  // link-loss time, the restart delay and the quartz frequency (a calibration constant).
  std::string FileWithThreeChanges();
  std::vector<std::string> writesSince(std::size_t from) const;

  QTemporaryDir folder_;
  std::unique_ptr<SimulatedWindow> w_;
};

// Builds the file from the simulated controller's raw blocks, so it needs no window; returns an
// empty path if the save fails.
std::string CompareTest::FileWithThreeChanges() {
  LinkState set;
  set.settingsCopy = HostBlock<SettingsBlock>(w_->controller.device().block(sim::Block::Settings), BlockKind::Settings);
  set.regulationCopy =
      HostBlock<RegulationBlock>(w_->controller.device().block(sim::Block::Regulation), BlockKind::Regulation);
  set.calibrationCopy =
      HostBlock<CalibrationBlock>(w_->controller.device().block(sim::Block::Calibration), BlockKind::Calibration);
  set.settingsCopy.lossTime = static_cast<std::uint8_t>(set.settingsCopy.lossTime + 7);
  set.regulationCopy.restartDelay = 300;
  set.calibrationCopy.quartzHz = 1000000;
  set.paramFilePath = QDir(folder_.path()).filePath(QStringLiteral("three.sav")).toStdString();
  return SaveParameterFile(set) ? std::string() : set.paramFilePath;
}

std::vector<std::string> CompareTest::writesSince(std::size_t from) const {
  std::vector<std::string> writes = w_->requestsSince(from);
  // Keeps only the write requests, in the order they were logged.
  std::erase_if(writes, [](const std::string& name) { return !name.starts_with("write-"); });
  return writes;
}

void CompareTest::chosenFieldsAloneReachTheControllerAndAreReadBack() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  // The three blocks are saved before any change, as the baseline for the byte-by-byte checks.
  const auto settings = w_->controller.device().block(sim::Block::Settings);
  const auto calibration = w_->controller.device().block(sim::Block::Calibration);
  const auto regulation = w_->controller.device().block(sim::Block::Regulation);
  // The file is made and the window opened after it, so the comparison below starts before the
  // window has read the blocks.
  const std::string file = FileWithThreeChanges();
  QVERIFY(!file.empty());
  w_->openWindow();

  // Asked before the engine has read the blocks: it waits for them, with progress.
  CompareCommands* compare = w_->window->compare();
  compare->CompareWithFile(file);
  // Right after the call at least one block is still unread, which proves the comparison waits for
  // the reads.
  QVERIFY(!(w_->state.settingsRead && w_->state.calibrationRead && w_->state.regulationRead));
  QVERIFY(w_->window->findChild<QProgressDialog*>(QStringLiteral("compareProgress")));
  QTRY_VERIFY_WITH_TIMEOUT(compare->dialog() != nullptr, kWait);
  CCompareDlg* dialog = compare->dialog();
  QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("differenceCount"))->text(), QStringLiteral("Различий: 3"));
  auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("differenceTable"));
  QCOMPARE(table->rowCount(), 3);
  QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Время отсутствия связи"));
  QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);
  QCOMPARE(table->item(1, 3)->text(), QStringLiteral("Время между перезапуском"));
  QCOMPARE(table->item(1, 0)->checkState(), Qt::Checked);
  QCOMPARE(table->item(1, 5)->text(), QStringLiteral("300 сек"));
  QCOMPARE(table->item(2, 3)->text(), QStringLiteral("Частота кварца *"));
  QCOMPARE(table->item(2, 0)->checkState(), Qt::Unchecked);  // belongs to one controller

  // The two checked at first: the quartz frequency stays as the controller has it.
  QCOMPARE(dialog->ChosenKeys(), (std::vector<std::string>{"settings.lossTime", "regulation.restartDelay"}));
  const std::size_t before = w_->controller.log().size();
  w_->messages.answerOk = true;
  dialog->findChild<QPushButton*>(QStringLiteral("writeChosenButton"))->click();
  // One confirmation question covers both blocks, and it names them in write order.
  QCOMPARE(w_->messages.questions.size(), std::size_t{1});
  QVERIFY(w_->messages.questions.front().find("Параметры управления, Параметры регулирования") != std::string::npos);
  QVERIFY(w_->messages.questions.front().find("нельзя отменить") != std::string::npos);
  // The comparison is done only when the message for two verified blocks appears.
  QTRY_VERIFY_WITH_TIMEOUT(std::find(w_->messages.texts.begin(), w_->messages.texts.end(), WriteVerifiedText(2)) !=
                               w_->messages.texts.end(),
                           kWait);
  // Only the settings and regulation blocks are written, never the calibration block.
  QCOMPARE(writesSince(before), (std::vector<std::string>{"write-settings", "write-regulation"}));
  std::vector<std::uint8_t> expected = settings;
  expected[1] = static_cast<std::uint8_t>(expected[1] + 7);  // the link-loss time
  QCOMPARE(w_->controller.device().block(sim::Block::Settings), expected);
  // Bytes 38 and 39 of the regulation block hold the restart delay: 300 = 0x012C = 1 × 256 + 44,
  // so they become 0x01 and 0x2C.
  expected = regulation;
  expected[38] = 0x01;  // the restart delay, 300, high byte first
  expected[39] = 0x2C;
  QCOMPARE(w_->controller.device().block(sim::Block::Regulation), expected);
  QCOMPARE(w_->controller.device().block(sim::Block::Calibration), calibration);
  QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("writeOutcome"))->text(), Text(WriteVerifiedText(2)));
  // After the write only the quartz difference is left, which the user never chose.
  QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("differenceCount"))->text(), QStringLiteral("Различий: 1"));

  // Answered "Отмена": nothing goes out.
  w_->messages.answerOk = false;
  const std::size_t asked = w_->controller.log().size();
  dialog->findChild<QPushButton*>(QStringLiteral("writeChosenButton"))->click();
  // Gives any write half a second to reach the log before checking that none was sent.
  QTest::qWait(500);
  QVERIFY(writesSince(asked).empty());
}

void CompareTest::twoFilesAreComparedAndTheTableSaved() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  const std::string changed = FileWithThreeChanges();
  QVERIFY(!changed.empty());
  w_->openWindow();
  CompareCommands* compare = w_->window->compare();

  // A file compared with itself shows "Различий нет", and this comparison has no write button.
  compare->CompareFiles(changed, changed);
  QVERIFY(compare->dialog());
  QCOMPARE(compare->dialog()->findChild<QLabel*>(QStringLiteral("differenceCount"))->text(),
           QStringLiteral("Различий нет"));
  QVERIFY(!compare->dialog()->findChild<QPushButton*>(QStringLiteral("writeChosenButton")));

  // The same file with another connection record: the files differ in their address only.
  QFile copy(Text(changed));
  const QString other = QDir(folder_.path()).filePath(QStringLiteral("other.sav"));
  QVERIFY(copy.copy(other));
  QFile edited(other);
  QVERIFY(edited.open(QIODevice::ReadWrite));
  // Only the byte at offset 260 is changed, to 0x21, which the table shows as "21" in the "Текущий
  // адрес" row.
  edited.seek(260);
  edited.putChar(0x21);
  edited.close();
  compare->CompareFiles(changed, other.toStdString());
  CCompareDlg* dialog = compare->dialog();
  QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("differenceCount"))->text(), QStringLiteral("Различий: 1"));
  auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("differenceTable"));
  QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Текущий адрес"));
  QCOMPARE(table->item(0, 5)->text(), QStringLiteral("21"));
  // The address row is not checked at first, so nothing is chosen.
  QVERIFY(dialog->ChosenKeys().empty());

  const QString saved = QDir(folder_.path()).filePath(QStringLiteral("table"));
  // SaveTable is given a name without an extension and writes "table.txt".
  QVERIFY(dialog->SaveTable(saved));
  QFile text(saved + QStringLiteral(".txt"));
  QVERIFY(text.open(QIODevice::ReadOnly));
  const QString written = QString::fromUtf8(text.readAll());
  QVERIFY(written.contains(QStringLiteral("Текущий адрес")));
  QVERIFY(written.contains(QStringLiteral("Различий: 1")));

  // A file of another length is refused with the file error, and no dialog opens for it.
  const QString odd = QDir(folder_.path()).filePath(QStringLiteral("odd.sav"));
  QFile oddFile(odd);
  QVERIFY(oddFile.open(QIODevice::WriteOnly));
  oddFile.write(QByteArray(451, '\0'));
  oddFile.close();
  // The open dialog is closed and its removal awaited, so the check below sees that no new dialog
  // was made.
  dialog->close();
  QTRY_VERIFY(compare->dialog() == nullptr);
  compare->CompareWithFile(odd.toStdString());
  // The wrong-length file is refused with the file error message naming its path.
  QCOMPARE(w_->messages.texts.back(), "Ошибка! Некорректная длина файла: " + odd.toStdString());
  QVERIFY(compare->dialog() == nullptr);
}

QTEST_MAIN(CompareTest)
#include "compare_test.moc"
