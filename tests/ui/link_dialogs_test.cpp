// The search and port dialogs against simulated controllers: the probes on the wire, Cancel, the
// wrap after 0xFF, the main window's follow-ups, the port list and the engine restart.
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cstdlib>
#include <functional>

#include "link/commands.h"
#include "simulated_window.h"
#include "ui/dialogs/search_dlg.h"
#include "ui/dialogs/uart_dlg.h"

using namespace kvn;
using namespace kvn::test;

namespace {

// Timeout in milliseconds for every QTRY wait in this file. The condition is polled, so a pass
// that comes early never waits the full time.
constexpr int kWait = 15000;

// The addresses of the name probes the controller's line carried, from log entry `from` on.
std::vector<int> Probes(const SimulatedWindow& w, std::size_t from) {
  std::vector<int> addresses;
  // auto without & makes the loop read its own value of the log. More entries arriving during the
  // loop are not seen.
  const auto entries = w.controller.log().entries();
  // Callers pass the log size taken before an action, so only the probes that action caused are
  // returned. If from is past the end, the result is empty.
  for (std::size_t i = from; i < entries.size(); ++i) {
    if (entries[i].command == "read-name") addresses.push_back(entries[i].address);
  }
  return addresses;
}

// Runs `act` on the modal dialog of type Dialog once it is up; returns whether it came.
template <typename Dialog>
class ModalWatcher {
 public:
  // A 20 ms timer polls for the active modal widget. A dialog's exec() runs its own event loop,
  // which still fires this timer, so a dialog opened by a blocking menu action can be driven from
  // here.
  explicit ModalWatcher(std::function<void(Dialog&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      // No modal widget yet, or one of another type: the timer keeps polling.
      if (!dialog) return;
      // Stopping before act_ runs means the action is applied only once, even if act_ leaves the
      // dialog open for another tick.
      timer_.stop();
      // Set before act_, so it is already true when act_ closes the dialog and the blocking
      // trigger call returns.
      seen = true;
      act_(*dialog);
    });
    timer_.start(20);
  }
  // Read after the triggering call returns. False means no matching dialog became modal while the
  // timer ran.
  bool seen = false;

 private:
  std::function<void(Dialog&)> act_;
  QTimer timer_;
};

template <typename T>
T* Child(QObject& parent, const char* name) {
  // Finds the child by objectName and type. Returns null when none matches.
  return parent.findChild<T*>(QLatin1String(name));
}

// Options that differ from the defaults only in the bus address the simulated controller answers
// at.
sim::SimOptions At(std::uint8_t address) {
  sim::SimOptions options;
  options.address = address;
  return options;
}

}  // namespace

class LinkDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this after each test function, so the KVN_COM mappings set in one test never
  // reach the next window's port list.
  void cleanup();

  void searchFromSeventyFindsTheControllerAtSeventyTwoAndResumesAbove();
  void aControllerFoundAtFFWrapsTheNextScanToZero();
  void aScanGoesRoundTheBusAndOneThatFindsNothingKeepsTheAddress();
  void searchClosedWithOkReadsEveryBlockAgain();
  void portDialogFollowsThePartsExamples();
  void portDialogListsThePortsTheEnvironmentMaps();
  void portChoiceRestartsTheEngineOnlyOnAChange();
  void aDeviceServerBehindComTwoIsListedPolledAndSaysWhenItRefuses();

 private:
  std::unique_ptr<SimulatedWindow> OpenAt(std::uint8_t controllerAddress, std::uint8_t linkAddress);
};

void LinkDialogsTest::cleanup() {
  ::unsetenv("KVN_COM2");
  ::unsetenv("KVN_COM3");
  ::unsetenv("KVN_COM12");
}

std::unique_ptr<SimulatedWindow> LinkDialogsTest::OpenAt(std::uint8_t controllerAddress,
                                                         std::uint8_t linkAddress) {
  // Returns null when the simulator will not start; each caller turns that into a failure with
  // QVERIFY.
  auto w = std::make_unique<SimulatedWindow>(At(controllerAddress));
  if (!w->startController()) return nullptr;
  // Set before openWindow, so the window's first request already goes to linkAddress. That can
  // differ from where the controller answers.
  w->state.deviceAddress = linkAddress;
  w->openWindow();
  return w;
}

void LinkDialogsTest::searchFromSeventyFindsTheControllerAtSeventyTwoAndResumesAbove() {
  // The controller answers at 0x72 and the window talks to 0x70, so a scan from 0x70 meets two
  // silent addresses first.
  const auto w = OpenAt(0x72, 0x70);
  QVERIFY(w);
  CSearchDlg dialog(w->state, w->window.get());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  auto* edit = Child<QLineEdit>(dialog, "startAddressEdit");
  auto* search = Child<QPushButton>(dialog, "searchButton");
  auto* ok = Child<QPushButton>(dialog, "okButton");
  auto* probe = Child<QLabel>(dialog, "probeAddressLabel");
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Поиск KVN5412-27ds"));
  // Before any scan the probe label shows 0x00, not the link address.
  QCOMPARE(probe->text(), QStringLiteral("0x00"));

  // Typed and left: "0x71" reads as 0, then "70" as 0x70.
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("0x71"));
  QTest::keyClick(edit, Qt::Key_Tab);
  QCOMPARE(edit->text(), QStringLiteral("0"));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("70"));
  QTest::keyClick(edit, Qt::Key_Tab);
  QCOMPARE(edit->text(), QStringLiteral("70"));

  std::size_t before = w->controller.log().size();
  search->click();
  // The click disables both buttons at once, before any reply, so neither a second search nor OK
  // can start while a scan runs.
  QVERIFY(!search->isEnabled());
  QVERIFY(!ok->isEnabled());
  // Search comes back only when the scan stops, here on the first reply.
  QTRY_VERIFY_WITH_TIMEOUT(search->isEnabled(), kWait);
  QVERIFY(ok->isEnabled());
  // Start 0x70, silence at 0x70 and 0x71, a reply at 0x72: three probes, and nothing after the
  // answer.
  QCOMPARE(Probes(*w, before), (std::vector<int>{0x70, 0x71, 0x72}));
  QCOMPARE(edit->text(), QStringLiteral("72"));
  QCOMPARE(probe->text(), QStringLiteral("0x72"));
  // The progress bar's value is the probed address itself, not a count of probes.
  QCOMPARE(Child<QProgressBar>(dialog, "searchProgress")->value(), 0x72);
  // A found address goes straight into the shared link state, before OK is pressed.
  QCOMPARE(int(w->state.deviceAddress), 0x72);

  // The next scan starts one above the controller found; Cancel ends it and restores 0x70.
  before = w->controller.log().size();
  search->click();
  // Two probes mean the second scan is under way when Cancel is pressed.
  QTRY_VERIFY_WITH_TIMEOUT(Probes(*w, before).size() >= 2, kWait);
  // One above the 0x72 found: 0x73.
  QCOMPARE(Probes(*w, before).front(), 0x73);
  Child<QPushButton>(dialog, "cancelButton")->click();
  // Rejecting puts back the address the dialog opened with. That is 0x70, although the first scan
  // had moved it to 0x72.
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QCOMPARE(int(w->state.deviceAddress), 0x70);
  // The probe on the line at the cancel ends unseen; no further probe follows.
  QTest::qWait(300);
  // The count is taken after the in-flight probe has had time to end. An equal count 500 ms later
  // shows that nothing new was sent.
  const std::size_t probes = Probes(*w, before).size();
  QTest::qWait(500);
  QCOMPARE(Probes(*w, before).size(), probes);
  QCOMPARE(int(w->state.deviceAddress), 0x70);
}

// The simulator, like a real bus, takes no frame for an address above 247: here the test plays
// the engine and reports the probes itself.
void LinkDialogsTest::aControllerFoundAtFFWrapsTheNextScanToZero() {
  // No engine here. The dialog's requests are read off state.nextCommand and answered with
  // LinkResultEvent by hand.
  LinkState state;
  state.deviceAddress = 0xFE;
  CSearchDlg dialog(state, nullptr);
  auto* search = Child<QPushButton>(dialog, "searchButton");
  const auto report = [&](int flag) {
    // exchange(0) checks that a name read was queued and clears it, as an engine taking the
    // command would.
    QCOMPARE(state.nextCommand.exchange(0), CMD_ReadName);
    LinkResultEvent result(CMD_ReadName, flag);
    // sendEvent is synchronous, so the dialog has already moved on, or stopped, when it returns.
    QCoreApplication::sendEvent(&dialog, &result);
  };
  search->click();
  // No reply at 0xFE moves the probe to 0xFF.
  report(0);
  QCOMPARE(Child<QLabel>(dialog, "probeAddressLabel")->text(), QStringLiteral("0xFF"));
  // A reply at 0xFF ends the scan and writes FF into the start field.
  report(1);
  QVERIFY(search->isEnabled());
  QCOMPARE(Child<QLineEdit>(dialog, "startAddressEdit")->text(), QStringLiteral("FF"));

  search->click();
  // One above 0xFF wraps to 0x00, and the address under probe is in state as soon as Search is
  // clicked.
  QCOMPARE(int(state.deviceAddress), 0x00);
  QCOMPARE(Child<QProgressBar>(dialog, "searchProgress")->value(), 0);
  QCOMPARE(state.nextCommand.load(), CMD_ReadName);
  // Rejecting in the middle of a scan restores 0xFE, the address at construction, and withdraws
  // the queued command.
  dialog.reject();
  QCOMPARE(int(state.deviceAddress), 0xFE);
  QCOMPARE(state.nextCommand.load(), 0);
}

// The test plays the engine: every probe goes unanswered.
void LinkDialogsTest::aScanGoesRoundTheBusAndOneThatFindsNothingKeepsTheAddress() {
  LinkState state;
  state.deviceAddress = 0x70;
  CSearchDlg dialog(state, nullptr);
  auto* search = Child<QPushButton>(dialog, "searchButton");
  auto* outcome = Child<QLabel>(dialog, "searchOutcomeLabel");
  std::vector<int> probes;
  search->click();
  // Runs until Search is enabled again, which means the scan has stopped. The 300 cap ends the
  // loop if it never does.
  while (!search->isEnabled() && probes.size() < 300) {
    QCOMPARE(state.nextCommand.exchange(0), CMD_ReadName);
    // Each probe is recorded by the address in state when its request was queued.
    probes.push_back(state.deviceAddress);
    // The outcome line stays empty for as long as the scan runs.
    QCOMPARE(outcome->text(), QString());
    LinkResultEvent result(CMD_ReadName, 0);
    QCoreApplication::sendEvent(&dialog, &result);
  }
  std::vector<int> expected;
  // 0x70 to 0xFF, then 0x01 to 0x6F: 144 + 111 = 255 probes. 0x00 is skipped, and the scan ends
  // just below its start.
  for (int address = 0x70; address <= 0xFF; ++address) expected.push_back(address);
  for (int address = 0x01; address < 0x70; ++address) expected.push_back(address);
  QCOMPARE(probes, expected);
  QCOMPARE(outcome->text(), QStringLiteral("Контроллер не найден"));
  // The label and the bar keep the last address probed, 0x6F.
  QCOMPARE(Child<QLabel>(dialog, "probeAddressLabel")->text(), QStringLiteral("0x6F"));
  QCOMPARE(Child<QProgressBar>(dialog, "searchProgress")->value(), 0x6F);
  // Nothing found: the address goes back to 0x70 and no command is left queued.
  QCOMPARE(int(state.deviceAddress), 0x70);
  QCOMPARE(state.nextCommand.load(), 0);

  // OK, the default button, keeps the address that worked.
  Child<QPushButton>(dialog, "okButton")->click();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(int(state.deviceAddress), 0x70);
}

void LinkDialogsTest::searchClosedWithOkReadsEveryBlockAgain() {
  const auto w = OpenAt(0x70, 0x70);
  QVERIFY(w);
  // Waits until the start-up reads of all four blocks are done, so any block read after the mark
  // comes from closing the dialog.
  QTRY_VERIFY_WITH_TIMEOUT(w->state.versionRead && w->state.settingsRead &&
                               w->state.calibrationRead && w->state.regulationRead,
                           kWait);
  const std::size_t before = w->controller.log().size();
  // A start address typed but never scanned from leaves the address as it is.
  ModalWatcher<CSearchDlg> watcher([](CSearchDlg& dialog) {
    auto* edit = Child<QLineEdit>(dialog, "startAddressEdit");
    edit->setText(QStringLiteral("33"));
    // setText alone does not emit editingFinished, so it is emitted here to run the dialog's
    // handling of a typed address.
    emit edit->editingFinished();
    Child<QPushButton>(dialog, "okButton")->click();
  });
  w->menuItem(QStringLiteral("Поиск KVN5412-27ds"))->trigger();
  // The trigger returns only once the modal dialog has closed, so seen is final here.
  QVERIFY(watcher.seen);
  QCOMPARE(int(w->state.deviceAddress), 0x70);
  // Each of the four reads must appear after the mark; their order is not checked.
  for (const char* read : {"read-calibration", "read-regulation", "read-settings", "read-version"}) {
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
          const auto names = w->requestsSince(before);
          return std::find(names.begin(), names.end(), read) != names.end();
        }(),
        read, kWait);
  }
}

void LinkDialogsTest::portDialogFollowsThePartsExamples() {
  // Each port shows in the combo as its name, a dash and its device path.
  const PortInfo com1{1, "COM1", "/dev/ttyUSB0"}, com2{2, "COM2", "/dev/ttyUSB1"},
      com4{4, "COM4", "/dev/ttyS3"}, com5{5, "COM5", "/dev/ttyS4"};
  struct Case {
    std::vector<PortInfo> present;
    int portNumber;
    QString shown;
    int handedBack;
  };
  // Case one: port 4 is present and stays selected. Case two: port 7 is absent, so the first
  // listed port, COM2, is shown and handed back as 2.
  const Case cases[] = {
      {{com1, com4}, 4, QStringLiteral("COM4 — /dev/ttyS3"), 4},
      {{com2, com5}, 7, QStringLiteral("COM2 — /dev/ttyUSB1"), 2},
  };
  for (const Case& c : cases) {
    // The present ports, the current port number and the baud index; index 0 shows as 9600.
    CUartDlg dialog(c.present, c.portNumber, 0, nullptr);
    auto* ports = Child<QComboBox>(dialog, "portCombo");
    QCOMPARE(ports->count(), 2);
    QCOMPARE(ports->currentText(), c.shown);
    QCOMPARE(Child<QComboBox>(dialog, "baudCombo")->currentText(), QStringLiteral("9600"));
    QVERIFY(Child<QPushButton>(dialog, "okButton")->isEnabled());
    QCOMPARE(dialog.choice().port, c.handedBack);
    QCOMPARE(dialog.choice().baudIndex, 0);
  }
  // Without a port the engine cannot be sent anywhere.
  CUartDlg empty({}, 1, 1, nullptr);
  QCOMPARE(Child<QComboBox>(empty, "portCombo")->count(), 0);
  QVERIFY(!Child<QPushButton>(empty, "okButton")->isEnabled());
}

// The environment is set before any engine thread runs: it reads it when it opens its port.
void LinkDialogsTest::portDialogListsThePortsTheEnvironmentMaps() {
  // A second simulator gives COM3 a device that really exists.
  sim::Simulator other;
  QVERIFY(other.start());
  const QString otherDevice = QString::fromStdString(other.devicePath());
  ::setenv("KVN_COM3", other.devicePath().c_str(), 1);
  ::setenv("KVN_COM12", other.devicePath().c_str(), 1);
  const auto w = OpenAt(0x70, 0x70);
  QVERIFY(w);
  const QString device = QString::fromStdString(w->controller.devicePath());
  int starts = 0;
  // Counts engine restarts; cancelling the dialog must cause none.
  connect(w->window.get(), &CPMXDlg::engineStarted, [&starts] { ++starts; });

  QStringList lines;
  QString selected;
  ModalWatcher<CUartDlg> watcher([&](CUartDlg& dialog) {
    auto* ports = Child<QComboBox>(dialog, "portCombo");
    for (int i = 0; i < ports->count(); ++i) lines << ports->itemText(i);
    selected = ports->currentText();
    dialog.reject();
  });
  w->menuItem(QStringLiteral("COM порт"))->trigger();
  QVERIFY(watcher.seen);
  QVERIFY2(lines.contains(QStringLiteral("COM1 — ") + device), qPrintable(lines.join(", ")));
  QVERIFY2(lines.contains(QStringLiteral("COM3 — ") + otherDevice), qPrintable(lines.join(", ")));
  QCOMPARE(lines.filter(QStringLiteral("COM12")).size(), 0);
  // COM1, the window's own port, comes before COM3.
  QVERIFY(lines.indexOf(QStringLiteral("COM1 — ") + device) <
          lines.indexOf(QStringLiteral("COM3 — ") + otherDevice));
  QCOMPARE(selected, QStringLiteral("COM1 — ") + device);
  QCOMPARE(starts, 0);
}

void LinkDialogsTest::portChoiceRestartsTheEngineOnlyOnAChange() {
  sim::Simulator second;
  QVERIFY(second.start());
  ::setenv("KVN_COM2", second.devicePath().c_str(), 1);
  const auto w = OpenAt(0x70, 0x70);
  QVERIFY(w);
  int starts = 0;
  connect(w->window.get(), &CPMXDlg::engineStarted, [&starts] { ++starts; });
  // One request on COM1 shows the engine is running before any switch.
  QTRY_VERIFY_WITH_TIMEOUT(w->controller.log().size() >= 1, kWait);

  // Opens the port dialog, picks the last entry starting with portPrefix and the given baud row,
  // then presses OK. The trailing space in "COM1 " keeps it from matching COM12. Returns whether
  // the dialog came.
  const auto choose = [&](const QString& portPrefix, int baudRow) {
    ModalWatcher<CUartDlg> watcher([&](CUartDlg& dialog) {
      auto* ports = Child<QComboBox>(dialog, "portCombo");
      for (int i = 0; i < ports->count(); ++i) {
        if (ports->itemText(i).startsWith(portPrefix)) ports->setCurrentIndex(i);
      }
      Child<QComboBox>(dialog, "baudCombo")->setCurrentIndex(baudRow);
      Child<QPushButton>(dialog, "okButton")->click();
    });
    w->menuItem(QStringLiteral("COM порт"))->trigger();
    return watcher.seen;
  };

  QVERIFY(choose(QStringLiteral("COM1 "), 1));  // as in use
  // OK with nothing changed restarts nothing.
  QCOMPARE(starts, 0);

  QVERIFY(choose(QStringLiteral("COM2 "), 1));
  QCOMPARE(starts, 1);
  QCOMPARE(w->state.portNumber.load(), 2);
  // At least two requests seen by the second simulator show that polling moved to it.
  QTRY_VERIFY_WITH_TIMEOUT(second.log().size() >= 2, kWait);
  const std::size_t first = w->controller.log().size();
  QTest::qWait(400);
  QCOMPARE(w->controller.log().size(), first);  // COM1 is no longer polled

  QVERIFY(choose(QStringLiteral("COM2 "), 0));  // the rate alone
  QCOMPARE(starts, 2);
  QCOMPARE(w->state.baudIndex.load(), 0);
  QCOMPARE(w->state.portNumber.load(), 2);
  // Neither restart put a message in front of the user.
  QVERIFY(w->messages.texts.empty());
}

// KVN_COM2=rtutcp://... makes COM2 a link to a serial device server; the window needs nothing else.
void LinkDialogsTest::aDeviceServerBehindComTwoIsListedPolledAndSaysWhenItRefuses() {
  sim::SimOptions onTcp;
  // Port 0 lets the system choose a free port; devicePath then gives the address the link connects
  // to.
  onTcp.tcpListen = "127.0.0.1:0";
  auto server = std::make_unique<sim::Simulator>(onTcp);
  QVERIFY(server->start());
  const std::string link = server->devicePath();
  ::setenv("KVN_COM2", link.c_str(), 1);
  const auto w = OpenAt(0x70, 0x70);
  QVERIFY(w);

  const auto choose = [&](const QString& portPrefix) {
    QStringList lines;
    ModalWatcher<CUartDlg> watcher([&](CUartDlg& dialog) {
      auto* ports = Child<QComboBox>(dialog, "portCombo");
      for (int i = 0; i < ports->count(); ++i) {
        lines << ports->itemText(i);
        if (ports->itemText(i).startsWith(portPrefix)) ports->setCurrentIndex(i);
      }
      Child<QPushButton>(dialog, "okButton")->click();
    });
    w->menuItem(QStringLiteral("COM порт"))->trigger();
    return lines;
  };
  const QStringList lines = choose(QStringLiteral("COM2 "));
  QVERIFY2(lines.contains(QStringLiteral("COM2 — ") + QString::fromStdString(link)), qPrintable(lines.join(", ")));
  QTRY_VERIFY_WITH_TIMEOUT(server->log().size() >= 9, kWait);  // status and every block, as on COM1
  QVERIFY(w->messages.texts.empty());

  // The device server is gone: choosing its port again says so instead of polling.
  server.reset();
  // Going to COM1 first makes the next COM2 choice a change, which restarts the engine and so
  // reconnects.
  choose(QStringLiteral("COM1 "));
  QVERIFY(choose(QStringLiteral("COM2 ")).contains(QStringLiteral("COM2 — ") + QString::fromStdString(link)));
  // Exactly one message, the refusal, arrives within the wait.
  QTRY_COMPARE_WITH_TIMEOUT(w->messages.texts.size(), std::size_t{1}, kWait);
  QCOMPARE(QString::fromStdString(w->messages.texts[0]),
           QStringLiteral("Сервер последовательного порта отклонил соединение!\nCOM2 (") + QString::fromStdString(link) +
               QStringLiteral("): на этом TCP порту соединений не ждут. Проверьте номер порта и режим сервера (TCP server)."));
}

QTEST_MAIN(LinkDialogsTest)
#include "link_dialogs_test.moc"
