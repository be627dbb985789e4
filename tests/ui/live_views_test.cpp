// The main window's live views and poll line against a simulated controller: the ticks come from
// the window's own timer, so every wait is a generous QTRY, never a timed assertion.
#include <QtTest>

#include <optional>

#include "link/commands.h"
#include "link/serial_port.h"
#include "present/port_failure.h"
#include "sim/live_values.h"
#include "simulated_window.h"

using namespace kvn;
using namespace kvn::test;

namespace {

// Timeout in milliseconds for the QTRY waits. The ticks come from the window's timer, so only the
// upper bound is fixed.
constexpr int kWait = 15000;
// The colour pairs passed to HasColours: black with green marks a good exchange, white with red a
// failure.
const QColor kRedColour(255, 0, 0);
const QColor kGreenColour(0, 255, 0);
const QColor kWhiteColour(255, 255, 255);
const QColor kBlackColour(0, 0, 0);

// Looks for a handled result with exactly this code and flag. The list grows as results arrive, so
// it is called inside a QTRY.
bool Handled(const SimulatedWindow& w, int code, int flag) {
  return std::find(w.handled.begin(), w.handled.end(), std::pair{code, flag}) != w.handled.end();
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Counts repeats, so a wait can ask for a number of further status reads beyond a mark.
std::size_t Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

}  // namespace

class LiveViewsTest : public QObject {
  Q_OBJECT

 private slots:
  // A fresh simulator for each test function. The window is opened inside the test, after any
  // device set-up it needs.
  void init();
  void cleanup();

  void steadyPollingShowsReadStatusOnGreenAndCountsReplies();
  void failedExchangeShowsErrorInRedAndCountsOne();
  void alarmTurnsTheAlarmLineRed();
  void channelsAndFrequenciesFromKnownValues();
  void regulationReadChangesRoleTextsAtOnce();
  void restartBitRereadsEveryBlockButRegulation();
  void outputIndicatorsFollowTheOutputs();
  void versionLineShowsTheVersionBlock();
  void portFailureIsReportedThroughTheMessageSeam_data();
  void portFailureIsReportedThroughTheMessageSeam();
  void valueCellsStayEmptyUntilTheFirstStatusRead();
  void readingsOfASilentControllerAreNotShownAsCurrent();

 private:
  std::unique_ptr<SimulatedWindow> w_;
};

void LiveViewsTest::init() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
}

// Drops window and simulator before the next init builds new ones.
void LiveViewsTest::cleanup() { w_.reset(); }

void LiveViewsTest::steadyPollingShowsReadStatusOnGreenAndCountsReplies() {
  w_->openWindow();
  QLabel* command = w_->label("commandLabel");
  QCOMPARE(w_->label("replyCounter")->text(), QStringLiteral("0"));
  QCOMPARE(w_->label("linkErrorCounter")->text(), QStringLiteral("0"));

  // Eight replies put the poll past its first few exchanges before the labels are checked.
  QTRY_VERIFY_WITH_TIMEOUT(w_->label("replyCounter")->text().toInt() >= 8, kWait);
  QTRY_COMPARE_WITH_TIMEOUT(command->text(), QStringLiteral("CMD_ReadStatus"), kWait);
  QVERIFY(HasColours(command, kBlackColour, kGreenColour));
  QVERIFY(HasColours(w_->label("replyCounter"), kBlackColour, kGreenColour));
  // No failure yet: the error counter is not red; each counter says what it counts.
  QVERIFY(!w_->label("linkErrorCounter")->autoFillBackground());
  QCOMPARE(w_->label("linkErrorCounter")->text(), QStringLiteral("0"));
  QVERIFY(w_->label("replyCounter")->toolTip().contains(QStringLiteral("Успешных обменов")));
  QVERIFY(w_->label("linkErrorCounter")->toolTip().contains(QStringLiteral("Неудачных обменов")));

  // One reply per successful exchange: every status read and every block read so far.
  const auto counted = std::count_if(w_->handled.begin(), w_->handled.end(),
                                     [](auto result) { return result.second == 1; });
  QCOMPARE(w_->label("replyCounter")->text().toLong(), static_cast<long>(counted));
}

void LiveViewsTest::failedExchangeShowsErrorInRedAndCountsOne() {
  w_->openWindow();
  QTRY_VERIFY_WITH_TIMEOUT(w_->label("replyCounter")->text().toInt() >= 2, kWait);

  // What the poll line shows at the moment the failure is handled, not some time later.
  QString labelAtFailure;
  bool redAtFailure = false;
  QString errorsAtFailure;
  QString reasonAtFailure;
  // The snapshot is taken inside the handler, at the first CMD_ErrorSIO only, because the next
  // poll changes the labels within one tick.
  connect(w_->window.get(), &CPMXDlg::resultHandled, this, [&](int code, int) {
    if (code != CMD_ErrorSIO || !labelAtFailure.isEmpty()) return;
    labelAtFailure = w_->label("commandLabel")->text();
    redAtFailure = HasColours(w_->label("commandLabel"), kWhiteColour, kRedColour);
    errorsAtFailure = w_->label("linkErrorCounter")->text();
    reasonAtFailure = w_->label("failureReason")->text();
  });
  // One status request goes unanswered, then the rule is used up.
  sim::FaultRule silence;
  silence.kind = sim::FaultKind::Silence;
  silence.command = "status";
  silence.remaining = 1;
  w_->controller.faults().add(silence);

  QTRY_VERIFY_WITH_TIMEOUT(!labelAtFailure.isEmpty(), kWait);
  // The command that failed, in red, and why in words beside the counters.
  QCOMPARE(labelAtFailure, QStringLiteral("CMD_ReadStatus"));
  QVERIFY(redAtFailure);
  QCOMPARE(errorsAtFailure, QStringLiteral("1"));
  QCOMPARE(int(w_->state.deviceAddress), 0x70);
  // The reason names the address asked and the window's current port number.
  QCOMPARE(reasonAtFailure, QStringLiteral("Нет ответа (запрос к 0x70, COM%1)").arg(int(w_->state.portNumber)));
  QVERIFY(HasColours(w_->label("linkErrorCounter"), kWhiteColour, kRedColour));

  // The next command's notice turns the label green again; nothing else failed.
  QTRY_VERIFY_WITH_TIMEOUT(HasColours(w_->label("commandLabel"), kBlackColour, kGreenColour), kWait);
  QCOMPARE(w_->label("commandLabel")->text(), QStringLiteral("CMD_ReadStatus"));
  QCOMPARE(w_->label("linkErrorCounter")->text(), QStringLiteral("1"));
  // The next good exchange takes the reason away.
  QTRY_COMPARE_WITH_TIMEOUT(w_->label("failureReason")->text(), QString(), kWait);
}

void LiveViewsTest::alarmTurnsTheAlarmLineRed() {
  w_->openWindow();
  QLabel* alarm = w_->label("alarmLine");
  // Before the first status read the alarm line keeps its header text.
  QCOMPARE(alarm->text(), QStringLiteral("Код/Описание"));
  QTRY_COMPARE_WITH_TIMEOUT(alarm->text(), QStringLiteral("Ошибок нет."), kWait);
  QVERIFY(!alarm->autoFillBackground());

  w_->controller.device().raiseAlarm(0x4A);
  QTRY_COMPARE_WITH_TIMEOUT(alarm->text(), QStringLiteral("Короткое на выходе №3."), kWait);
  QVERIFY(HasColours(alarm, kWhiteColour, kRedColour));
  QCOMPARE(w_->cell("statusList", 2, 1), QStringLiteral("1"));  // bit 1, "Авария"

  // Clearing every status flag ends the alarm, and the line loses its fill again.
  w_->controller.device().setStatusFlags(0);
  QTRY_COMPARE_WITH_TIMEOUT(alarm->text(), QStringLiteral("Ошибок нет."), kWait);
  QVERIFY(!alarm->autoFillBackground());
}

void LiveViewsTest::channelsAndFrequenciesFromKnownValues() {
  // Channel 0 gets a start code of 1000 and a span of 4000. Channel 1 keeps a zero span.
  CalibrationBlock calibration{};
  calibration.channels[0].startCode = 1000;
  calibration.channels[0].codeSpan = 4000;
  QVERIFY(w_->controller.device().setBlock(sim::Block::Calibration,
                                           WireImage(BlockKind::Calibration, &calibration)));
  sim::Device& device = w_->controller.device();
  // Drift is frozen so the raw values stay exact from poll to poll.
  device.freezeDrift(true);
  device.setChannelRaw(0, 3000);
  device.setChannelRaw(1, 0x1234);
  device.setFreqClock(1000000);
  device.setFreqInput(0, 10000, 1);
  device.setFreqInput(1, 0, 0);
  w_->openWindow();

  // 3000 lies 2000 above the start in a span of 4000, half way; 12.000 is half way from 4 to 20.
  QTRY_COMPARE_WITH_TIMEOUT(w_->cell("channelList", 0, 4), QStringLiteral("12.000"), kWait);
  QCOMPARE(w_->cell("channelList", 0, 2), QStringLiteral(" 3000"));
  QCOMPARE(w_->cell("channelList", 0, 3), QStringLiteral("0x0BB8"));
  // The decimal column is padded to five characters; 0x1234 is 4660.
  QCOMPARE(w_->cell("channelList", 1, 2), QStringLiteral(" 4660"));
  QCOMPARE(w_->cell("channelList", 1, 3), QStringLiteral("0x1234"));
  QCOMPARE(w_->cell("channelList", 1, 4), QStringLiteral("0.000"));  // span 0
  QTRY_COMPARE_WITH_TIMEOUT(w_->cell("inputList", 11, 2), QStringLiteral("50.000"), kWait);
  QCOMPARE(w_->cell("inputList", 12, 2), QStringLiteral("0.00"));
}

void LiveViewsTest::regulationReadChangesRoleTextsAtOnce() {
  RegulationBlock regulation{};
  regulation.inputRoles[0] = 36;     // "Ручной режим ПЧ"
  regulation.inputRoles[8] = 0xA1;   // level bit set, "Включить насос №1"
  regulation.analogRoles[0] = 0x25;  // a channel with a role: "??"
  QVERIFY(w_->controller.device().setBlock(sim::Block::Regulation,
                                           WireImage(BlockKind::Regulation, &regulation)));
  w_->openWindow();
  // Before the regulation block arrives, the rows show their unassigned defaults.
  QCOMPARE(w_->cell("inputList", 0, 0), QStringLiteral(" 1   не назначен"));
  QCOMPARE(w_->cell("channelList", 0, 0), QStringLiteral(" 1  -- ( 4-20 mA)"));

  QStringList atRegulationRead;
  // Captured inside the handler for the good regulation read. The texts must already have changed
  // when that result is processed, not on a later refresh.
  connect(w_->window.get(), &CPMXDlg::resultHandled, this, [&](int code, int flag) {
    if (code != CMD_ReadRegulate || flag != 1 || !atRegulationRead.isEmpty()) return;
    atRegulationRead << w_->cell("inputList", 0, 0) << w_->cell("inputList", 8, 0)
                     << w_->cell("channelList", 0, 0);
  });
  QTRY_VERIFY_WITH_TIMEOUT(!atRegulationRead.isEmpty(), kWait);
  QCOMPARE(atRegulationRead, (QStringList{QStringLiteral(" 1   Ручной режим ПЧ"),
                                          QStringLiteral(" 9   Включить насос №1"),
                                          QStringLiteral("1  ?? ( 4-20 mA)")}));
}

void LiveViewsTest::restartBitRereadsEveryBlockButRegulation() {
  w_->openWindow();
  // All four blocks are read once first, so any block read after the mark comes from the restart
  // bit.
  QTRY_VERIFY_WITH_TIMEOUT(Handled(*w_, CMD_ReadVersion, 1) && Handled(*w_, CMD_ReadRegulate, 1),
                           kWait);
  QTRY_VERIFY_WITH_TIMEOUT(w_->state.settingsRead && w_->state.calibrationRead &&
                               w_->state.regulationRead && w_->state.versionRead,
                           kWait);
  const std::size_t before = w_->controller.log().size();

  sim::Device& device = w_->controller.device();
  // The restart flag is added on top of whatever flags are already set.
  device.setStatusFlags(device.statusFlags() | sim::kRestartFlag);
  QTRY_VERIFY_WITH_TIMEOUT(Contains(w_->requestsSince(before), "read-settings") &&
                               Contains(w_->requestsSince(before), "read-calibration") &&
                               Contains(w_->requestsSince(before), "read-version"),
                           kWait);
  // A few more cycles: the regulation block is never asked for again.
  const std::size_t statusReads = Count(w_->requestsSince(before), "status");
  QTRY_VERIFY_WITH_TIMEOUT(Count(w_->requestsSince(before), "status") >= statusReads + 3, kWait);
  QVERIFY(!Contains(w_->requestsSince(before), "read-regulation"));
  // The rereads happen without any failed exchange.
  QCOMPARE(w_->label("linkErrorCounter")->text(), QStringLiteral("0"));
}

void LiveViewsTest::outputIndicatorsFollowTheOutputs() {
  // Manual control of outputs 1 and 6 on, the others off.
  w_->state.dOutMask = 0x3F;
  w_->state.dOutValues = 0x21;
  w_->openWindow();
  QTRY_VERIFY_WITH_TIMEOUT(w_->label("replyCounter")->text().toInt() >= 1, kWait);
  // The reply wait before this makes sure the link is up when the outputs are sent.
  w_->menuItem(QStringLiteral("Задать состояние выходов"))->trigger();

  QTRY_COMPARE_WITH_TIMEOUT(w_->label("output1")->text(), QStringLiteral("1"), kWait);
  QTRY_COMPARE_WITH_TIMEOUT(w_->label("output6")->text(), QStringLiteral("1"), kWait);
  QVERIFY(HasColours(w_->label("output1"), kBlackColour, kGreenColour));
  QVERIFY(HasColours(w_->label("output6"), kBlackColour, kGreenColour));
  for (const char* off : {"output2", "output3", "output4", "output5"}) {
    QCOMPARE(w_->label(off)->text(), QStringLiteral("0"));
    // Off outputs show white on grey.
    QVERIFY(HasColours(w_->label(off), kWhiteColour, QColor(128, 128, 128)));
  }
}

void LiveViewsTest::versionLineShowsTheVersionBlock() {
  w_->openWindow();
  // Empty until the version block has been read.
  QCOMPARE(w_->label("versionLine")->text(), QString());
  QTRY_COMPARE_WITH_TIMEOUT(w_->label("versionLine")->text(), QStringLiteral("1.03 / 15.07.001."),
                            kWait);
}

void LiveViewsTest::portFailureIsReportedThroughTheMessageSeam_data() {
  QTest::addColumn<bool>("busy");
  QTest::newRow("missing port") << false;
  QTest::newRow("port held by another program") << true;
}

void LiveViewsTest::portFailureIsReportedThroughTheMessageSeam() {
  QFETCH(bool, busy);
  // holder keeps the device open for the whole test, so the window's own open finds it busy.
  std::unique_ptr<SerialPort> holder;
  if (busy) {
    holder = MakeSerialPort();
    QVERIFY(holder->open(w_->controller.devicePath()).ok());
  } else {
    ::setenv("KVN_COM7", "/nonexistent/kvn-tty", 1);
    w_->state.portNumber = 7;
  }
  w_->openWindow();

  QTRY_COMPARE_WITH_TIMEOUT(w_->messages.texts.size(), std::size_t{1}, kWait);
  const std::string& text = w_->messages.texts.front();
  if (busy) {
    QCOMPARE(text, "COM порт занят другой программой!\nCOM1 (" + w_->controller.devicePath() +
                       "): закройте программу, которая его использует, и выберите порт снова.");
  } else {
    QCOMPARE(text, std::string(kPortMissingText) + "\nCOM7 (/nonexistent/kvn-tty): устройство не найдено.");
  }

  // Nothing was read: no value looks like a reading, and the poll line says why.
  QCOMPARE(w_->label("commandLabel")->text(), QStringLiteral("COM порт не открыт"));
  QVERIFY(HasColours(w_->label("commandLabel"), kWhiteColour, kRedColour));
  // Column 0 holds the row names and stays filled; every value column from 1 on must be empty.
  for (const char* list : {"statusList", "channelList", "inputList"}) {
    const ReportList* rows = w_->list(list);
    for (int row = 0; row < rows->rowCount(); ++row) {
      for (int column = 1; column < rows->columnCount(); ++column) QCOMPARE(w_->cell(list, row, column), QString());
    }
  }
  QCOMPARE(w_->label("output1")->text(), QString());
  QCOMPARE(w_->label("alarmLine")->text(), QStringLiteral("Код/Описание"));
}

void LiveViewsTest::valueCellsStayEmptyUntilTheFirstStatusRead() {
  w_->openWindow();
  // Row names are there from the start; only the values wait for a read.
  QCOMPARE(w_->cell("statusList", 1, 0), QStringLiteral("     0   Сброс выходов"));
  QCOMPARE(w_->cell("statusList", 1, 1), QString());
  QCOMPARE(w_->cell("channelList", 0, 1), QString());
  QCOMPARE(w_->cell("channelList", 0, 3), QString());
  QCOMPARE(w_->cell("inputList", 11, 2), QString());
  QCOMPARE(w_->label("output1")->text(), QString());

  QTRY_VERIFY_WITH_TIMEOUT(Handled(*w_, CMD_ReadStatus, 1), kWait);
  QVERIFY(!w_->cell("statusList", 1, 1).isEmpty());
  // After a status read the hex column holds a 0x value.
  QCOMPARE(w_->cell("channelList", 0, 3).left(2), QStringLiteral("0x"));
  QVERIFY(!w_->cell("inputList", 11, 2).isEmpty());
  QVERIFY(!w_->label("output1")->text().isEmpty());
}

// The first failed status read empties the value cells and indicators, as before the first read;
// the next good one fills them again. Other failed reads leave them.
void LiveViewsTest::readingsOfASilentControllerAreNotShownAsCurrent() {
  w_->openWindow();
  QTRY_VERIFY_WITH_TIMEOUT(Handled(*w_, CMD_ReadStatus, 1), kWait);
  QVERIFY(!w_->cell("channelList", 0, 4).isEmpty());

  struct Seen {
    QString statusValue, channelCurrent, inputFrequency, output, alarm;
  };
  std::optional<Seen> atFailure;
  connect(w_->window.get(), &CPMXDlg::resultHandled, this, [&](int code, int flag) {
    // Here the flag carries the command that failed, so only a failed status read is caught, and
    // only the first one.
    if (code != CMD_ErrorSIO || flag != CMD_ReadStatus || atFailure) return;
    atFailure = Seen{w_->cell("statusList", 1, 1), w_->cell("channelList", 0, 4), w_->cell("inputList", 11, 2),
                     w_->label("output1")->text(), w_->label("alarmLine")->text()};
  });
  sim::FaultRule silence;
  silence.kind = sim::FaultKind::Silence;
  silence.command = "status";
  // Two silent status reads in a row. The recovery wait below needs the poll to get through them.
  silence.remaining = 2;
  w_->controller.faults().add(silence);

  QTRY_VERIFY_WITH_TIMEOUT(atFailure.has_value(), kWait);
  QCOMPARE(atFailure->statusValue, QString());
  QCOMPARE(atFailure->channelCurrent, QString());
  QCOMPARE(atFailure->inputFrequency, QString());
  QCOMPARE(atFailure->output, QString());
  QCOMPARE(atFailure->alarm, QStringLiteral("Код/Описание"));
  // The name column is left as it was.
  QCOMPARE(w_->cell("statusList", 1, 0), QStringLiteral("     0   Сброс выходов"));

  QTRY_VERIFY_WITH_TIMEOUT(!w_->cell("channelList", 0, 4).isEmpty(), kWait);
  QVERIFY(!w_->label("output1")->text().isEmpty());
  // The good status read that refills the cells also clears the failure reason.
  QCOMPARE(w_->label("failureReason")->text(), QString());
}

QTEST_MAIN(LiveViewsTest)
#include "live_views_test.moc"
