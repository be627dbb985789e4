// Typed values on a noisy line: every failed exchange makes the engine read all blocks again, and
// each read refreshes its page. What the user typed must survive those re-reads, a write must
// carry exactly it and nothing else of the pages, a failed write must say so, and nothing typed
// is lost by leaving without a question.
#include <QMenu>
#include <QtTest>

#include <algorithm>
#include <cstring>

#include "link/commands.h"
#include "sim/faults.h"
#include "simulated_window.h"
#include "ui/pages/calibrate_page.h"
#include "ui/pages/pmx_sheet.h"
#include "ui/pages/regulate_page.h"
#include "ui/pages/settings_page.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 30000;
// The re-reads of each block the typed values must survive: thirty seconds of a session. The
// engine reads every block again after each failed exchange and pauses a second after each; at
// one bad answer in five that made a re-read of every block about every 3.7 s on this machine
// (25 in 95 s), so thirty seconds bring eight.
constexpr long kReReads = 8;

sim::SimOptions NoisyLine() {
  sim::SimOptions options;
  options.faults.push_back(*sim::ParseFaultRule("bad-crc:0.2", nullptr));
  options.seed = 27;
  return options;
}

template <typename Block>
Block HostBlock(std::vector<std::uint8_t> wire, BlockKind kind) {
  ConvertBlock(kind, wire.data());
  Block block;
  std::memcpy(&block, wire.data(), sizeof block);
  return block;
}

}  // namespace

class ChangedFieldsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { w_.reset(); }

  void typedValuesSurviveReReadsAndTheWriteCarriesExactlyThem();
  void failedWriteSaysWhatWasNotWrittenAndKeepsTheMarks();
  void leavingWithUnwrittenChangesAsksFirst();

 private:
  void start(const sim::SimOptions& options);
  long handledCount(int code, int flag) const;
  // Triggers the main menu item until the write of `code` has been answered well.
  void writeUntilGood(const char* item, int code);

  std::unique_ptr<SimulatedWindow> w_;
};

void ChangedFieldsTest::start(const sim::SimOptions& options) {
  w_ = std::make_unique<SimulatedWindow>(options);
  QVERIFY(w_->startController());
  w_->openWindow();
  QTRY_VERIFY_WITH_TIMEOUT(w_->state.settingsRead && w_->state.regulationRead &&
                               w_->state.calibrationRead && w_->state.versionRead,
                           kWait);
}

long ChangedFieldsTest::handledCount(int code, int flag) const {
  return std::count(w_->handled.begin(), w_->handled.end(), std::pair{code, flag});
}

void ChangedFieldsTest::writeUntilGood(const char* item, int code) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const long good = handledCount(code, 1);
    const long failed = handledCount(CMD_ErrorSIO, code);
    w_->menuItem(QString::fromUtf8(item))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(handledCount(code, 1) > good || handledCount(CMD_ErrorSIO, code) > failed,
                             kWait);
    if (handledCount(code, 1) > good) return;
  }
  QFAIL("no write was answered well in ten attempts");
}

void ChangedFieldsTest::typedValuesSurviveReReadsAndTheWriteCarriesExactlyThem() {
  w_ = std::make_unique<SimulatedWindow>(NoisyLine());
  QVERIFY(w_->startController());
  w_->openWindow();
  QTRY_VERIFY_WITH_TIMEOUT(handledCount(CMD_ReadSettings, 1) > 0 && handledCount(CMD_ReadRegulate, 1) > 0 &&
                               handledCount(CMD_ReadCalibrate, 1) > 0,
                           kWait);
  const auto settingsRead = w_->controller.device().block(sim::Block::Settings);
  const auto regulationRead = w_->controller.device().block(sim::Block::Regulation);

  // Typed on three pages; each page is visited, so each commits when its edit loses the focus.
  CPMXSheet* sheet = w_->window->sheet();
  TypeInto(w_->edit("normEdit1"), QStringLiteral("600"));
  TypeInto(w_->edit("lossTimeEdit"), QStringLiteral("7"));
  sheet->setCurrentWidget(sheet->regulatePage());
  TypeInto(w_->edit("stopTime"), QStringLiteral("42"));
  sheet->setCurrentWidget(sheet->calibratePage());
  TypeInto(w_->edit("faultMinEdit3"), QStringLiteral("0123"));

  const long settingsReads = handledCount(CMD_ReadSettings, 1);
  const long regulationReads = handledCount(CMD_ReadRegulate, 1);
  const long calibrationReads = handledCount(CMD_ReadCalibrate, 1);
  QTRY_VERIFY_WITH_TIMEOUT(handledCount(CMD_ReadSettings, 1) >= settingsReads + kReReads &&
                               handledCount(CMD_ReadRegulate, 1) >= regulationReads + kReReads &&
                               handledCount(CMD_ReadCalibrate, 1) >= calibrationReads + kReReads,
                           3 * kWait);
  QVERIFY(handledCount(CMD_ErrorSIO, CMD_ReadStatus) > 0);
  QCOMPARE(w_->edit("normEdit1")->text(), QStringLiteral("600"));
  QCOMPARE(w_->edit("lossTimeEdit")->text(), QStringLiteral("7"));
  QCOMPARE(w_->edit("stopTime")->text(), QStringLiteral("42"));
  QCOMPARE(w_->edit("faultMinEdit3")->text(), QStringLiteral("0123"));
  QCOMPARE(int(w_->state.settingsCopy.norm[0]), 600);
  QCOMPARE(int(w_->state.regulationCopy.stopTime), 42);
  QCOMPARE(int(w_->state.calibrationCopy.channels[2].faultMin), 0x0123);

  // The writes carry the controller's bytes with exactly the typed fields changed, also where a
  // spoiled answer made the tool write again.
  const std::size_t before = w_->controller.log().size();
  writeUntilGood("Записать параметры управления", CMD_WriteSettings);
  sheet->setCurrentWidget(sheet->regulatePage());
  auto regulation = HostBlock<RegulationBlock>(regulationRead, BlockKind::Regulation);
  regulation.stopTime = 42;
  const auto regulationImage = WireImage(BlockKind::Regulation, &regulation);
  QTest::mouseClick(sheet->regulatePage(), Qt::RightButton, {}, QPoint(2, 2));
  // The regulation page's own menu sends its block.
  auto* menu = sheet->regulatePage()->findChild<QMenu*>();
  QVERIFY(menu);
  menu->hide();
  for (QAction* action : menu->actions()) {
    if (action->text() == QStringLiteral("Записать параметры регулирования")) action->trigger();
  }

  auto settings = HostBlock<SettingsBlock>(settingsRead, BlockKind::Settings);
  settings.norm[0] = 600;
  settings.lossTime = 7;
  const auto settingsImage = WireImage(BlockKind::Settings, &settings);
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        const auto log = w_->controller.log().entries();
        return std::any_of(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                           [](const sim::LoggedRequest& entry) { return entry.command == "write-regulation"; });
      }(),
      kWait);
  int writes = 0;
  const auto log = w_->controller.log().entries();
  for (std::size_t i = before; i < log.size(); ++i) {
    const sim::LoggedRequest& entry = log[i];
    if (entry.command == "write-settings") {
      ++writes;
      QCOMPARE(entry.data, std::vector<std::uint8_t>(settingsImage.begin(),
                                                     settingsImage.begin() + entry.data.size()));
    }
    if (entry.command == "write-regulation") {
      ++writes;
      QCOMPARE(entry.data, std::vector<std::uint8_t>(regulationImage.begin(),
                                                     regulationImage.begin() + entry.data.size()));
    }
  }
  QVERIFY(writes >= 2);
  // The calibration was not written: its typed field is still marked.
  QVERIFY(sheet->calibratePage()->IsChanged(w_->edit("faultMinEdit3")));
  QVERIFY(!sheet->settingsPage()->IsChanged(w_->edit("normEdit1")));
}

void ChangedFieldsTest::failedWriteSaysWhatWasNotWrittenAndKeepsTheMarks() {
  sim::SimOptions options;
  options.faults.push_back(*sim::ParseFaultRule("silence@write-calibration:1", nullptr));
  start(options);
  CPMXSheet* sheet = w_->window->sheet();
  sheet->setCurrentWidget(sheet->calibratePage());
  TypeInto(w_->edit("quartzEdit"), QStringLiteral("12000000"));

  const long failures = handledCount(CMD_ErrorSIO, CMD_WriteCalibrate);
  w_->menuItem(QStringLiteral("Записать калибровочные константы"))->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(handledCount(CMD_ErrorSIO, CMD_WriteCalibrate) > failures, kWait);
  QCOMPARE(w_->messages.texts,
           std::vector<std::string>{"Калибровочные константы не записаны: Нет ответа.\n"
                                    "Порт COM1, адрес 0x70.\nИзменённые поля остаются отмеченными."});
  QVERIFY(sheet->calibratePage()->IsChanged(w_->edit("quartzEdit")));
  QCOMPARE(w_->label("writeStatusLine")->text(), QString());

  w_->menuItem(QStringLiteral("Записать калибровочные константы"))->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(w_->label("writeStatusLine")->text(),
                            QStringLiteral("Калибровочные константы записаны"), kWait);
  QVERIFY(!sheet->calibratePage()->IsChanged(w_->edit("quartzEdit")));
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
}

void ChangedFieldsTest::leavingWithUnwrittenChangesAsksFirst() {
  start({});
  w_->window->show();
  TypeInto(w_->edit("normEdit2"), QStringLiteral("123"));
  w_->messages.answerOk = false;
  w_->window->close();
  QCOMPARE(w_->messages.questions,
           std::vector<std::string>{"Изменённые значения не записаны в контроллер и будут потеряны. "
                                    "Продолжить?"});
  QVERIFY(w_->window->isVisible());
  QVERIFY(w_->state.engineRunning);
  // Opening a file asks the same before any file dialog.
  w_->menuItem(QStringLiteral("Открыть"))->trigger();
  QCOMPARE(w_->messages.questions.size(), std::size_t{2});

  w_->messages.answerOk = true;
  w_->window->close();
  QVERIFY(!w_->window->isVisible());
}

QTEST_MAIN(ChangedFieldsTest)
#include "changed_fields_test.moc"
