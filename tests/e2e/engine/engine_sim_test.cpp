// The engine over the real serial code and a pseudo-terminal, against the simulated controller,
// with the ticks driven by the test.
#include <gtest/gtest.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "link/commands.h"
#include "link/engine.h"
#include "sim/simulator.h"
#include "tests/support/link_harness.h"

namespace kvn::test {
namespace {

using namespace std::chrono_literals;

class EngineSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    // The engine opens whatever device KVN_COM1 names when it starts, so this must be set before
    // any Start in the test.
    setenv("KVN_COM1", sim.devicePath().c_str(), 1);
    state.mainWnd.set(&mainWnd);
    state.searchWnd.set(&searchWnd);
  }
  void TearDown() override {
    engine.Stop();
    sim.stop();
    // KVN_COM1 is cleared so that the next test's SetUp, not this one, decides the device.
    unsetenv("KVN_COM1");
  }

  void StartAndReadEverything() {
    // Started runs the start under the driver's tick control. Twenty ticks then bring the first
    // full cycle: a status read around each of the four block reads, nine requests in all.
    ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
    ticks.Tick(20);
    ASSERT_EQ(Commands().size(), 9u);
  }
  // The register map's names of the requests logged since the last call.
  std::vector<std::string> Commands() {
    std::vector<std::string> names;
    // Only entries after seen_ are returned, and seen_ then moves to the log's end, so each call
    // yields just what was logged since the previous call.
    const auto entries = sim.log().entries();
    for (std::size_t i = seen_; i < entries.size(); ++i) names.emplace_back(entries[i].command);
    seen_ = entries.size();
    return names;
  }

  sim::Simulator sim;
  LinkState state;
  LinkEngine engine{state};
  Recorder mainWnd, searchWnd;
  TickDriver ticks{state};
  std::size_t seen_ = 0;
};

using Names = std::vector<std::string>;

TEST_F(EngineSimTest, StartsWithStatusThenEveryBlockThenPollsEveryInterval) {
  ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
  // Nothing goes out in the first 19 ticks; the first exchange waits for the twentieth.
  ticks.Tick(19);
  EXPECT_TRUE(Commands().empty());
  ticks.Tick();
  EXPECT_EQ(Commands(), (Names{"status", "read-calibration", "status", "read-regulation", "status",
                               "read-settings", "status", "read-version", "status"}));
  // After the first cycle the next status comes 25 ticks later: 24 silent ticks, then one request.
  ticks.Tick(24);
  EXPECT_TRUE(Commands().empty());
  ticks.Tick();
  EXPECT_EQ(Commands(), (Names{"status"}));

  // The received blocks are read under linkLock, the same lock the other tests hold while they
  // edit the transmit blocks.
  std::lock_guard lock(state.linkLock);
  EXPECT_EQ(state.versionData.major, 1);
  EXPECT_EQ(state.versionData.minor, 3);
  EXPECT_EQ(state.versionData.snYear, 15);
  EXPECT_EQ(state.versionData.snMonth, 7);
  // The unary plus gives EXPECT_EQ a plain integer value rather than the field itself, so it
  // compares and prints as a number.
  EXPECT_EQ(+state.versionData.snNumber, 1);
}

TEST_F(EngineSimTest, LiveValuesArriveConverted) {
  // Drift is frozen so that the raw value set next is still the one read during the cycle.
  sim.device().freezeDrift(true);
  sim.device().setChannelRaw(1, 0x1234);
  sim.device().raiseAlarm(0x4A);
  sim.device().setFreqClock(1000000);
  sim.device().setFreqInput(0, 10000, 1);
  StartAndReadEverything();
  std::lock_guard lock(state.linkLock);
  EXPECT_EQ(+state.statusRx.measurements[1].raw, 0x1234);
  // The raised alarm is expected to show as bit 0x02 of the status flags.
  EXPECT_EQ(state.statusRx.statusFlags & 0x02, 0x02);
  EXPECT_EQ(state.statusRx.alarmCode, 0x4A);
  EXPECT_EQ(+state.statusRx.freqClock, 1000000u);
  EXPECT_EQ(+state.statusRx.freqInputs[0].ticks, 10000u);
  EXPECT_EQ(+state.statusRx.freqInputs[0].count, 1);
  // A nonzero quartz frequency only shows that the calibration block arrived.
  EXPECT_NE(+state.calibrationRx.quartzHz, 0u);
}

TEST_F(EngineSimTest, ACommandCutsIntoTheWaitAndTheWaitResumes) {
  StartAndReadEverything();
  // Ten ticks into the 25-tick wait, an outputs command is placed and goes out at once. The wait
  // then has 15 ticks left, so the next status still comes at tick 25, as if nothing had cut in.
  ticks.Tick(10);
  state.dOutMask = 0x21;
  state.dOutValues = 0x21;
  ticks.Place(CMD_SetDOuts);
  EXPECT_EQ(Commands(), (Names{"outputs"}));
  EXPECT_EQ(state.DelayTicks(), 15);
  ticks.Tick(15);
  EXPECT_EQ(Commands(), (Names{"status"}));
  std::lock_guard lock(state.linkLock);
  EXPECT_EQ(state.statusRx.outputBits & 0x21, 0x21);
}

TEST_F(EngineSimTest, AFlashCommandIsHeldBackByTheDelay) {
  StartAndReadEverything();
  // Eighteen ticks into the wait, a flash block write is placed. It is not sent in the 6 ticks
  // after, only on the 25th tick, where the status read would have gone.
  ticks.Tick(18);
  state.flashRecord.fill(0x33);
  state.flashRecord[0] = 0;
  state.flashRecord[1] = 0;
  ticks.Place(CMD_WriteBlock);
  ticks.Tick(6);
  EXPECT_TRUE(Commands().empty());
  ticks.Tick();
  EXPECT_EQ(Commands(), (Names{"flash-block"}));
}

TEST_F(EngineSimTest, AFailedStatusReadIsFollowedBySilenceThenEverythingAgain) {
  StartAndReadEverything();
  mainWnd.take();
  // One status answer is silenced. The next 25 ticks bring that status, posted as a ReadStatus
  // with 0 and then an ErrorSIO that names CMD_ReadStatus.
  sim.faults().add(*sim::ParseFaultRule("silence@status:1", nullptr));
  ticks.Tick(25);
  EXPECT_EQ(mainWnd.take(), (std::vector<Post>{{CMD_ReadStatus, 0}, {CMD_ErrorSIO, CMD_ReadStatus}}));
  EXPECT_EQ(Commands(), (Names{"status"}));
  // After a failure the engine pauses 100 ticks: 99 pass silently, and the 100th starts a whole
  // nine-request cycle again.
  ticks.Tick(99);
  EXPECT_TRUE(Commands().empty());
  ticks.Tick();
  EXPECT_EQ(Commands().size(), 9u);
}

TEST_F(EngineSimTest, EachInjectedFaultOnTheStatusReadTakesTheFailurePath) {
  StartAndReadEverything();
  for (std::string_view kind : {"bad-crc", "other-address", "exception", "truncated"}) {
    mainWnd.take();
    sim.faults().add(*sim::ParseFaultRule(std::string(kind) + "@status:1", nullptr));
    // DelayTicks() is the number of ticks left to the next status, so each fault lands on exactly
    // that read.
    ticks.Tick(state.DelayTicks());
    EXPECT_EQ(mainWnd.take(), (std::vector<Post>{{CMD_ReadStatus, 0}, {CMD_ErrorSIO, CMD_ReadStatus}})) << kind;
    // Each of these kinds sends back some bytes, so the failure keeps a nonzero byte count, unlike
    // silence.
    EXPECT_GT(state.lastFailureBytes.load(), 0) << kind;
    ticks.Tick(100);  // status and the four block reads again
    // A further wait back to the next poll, so that the next kind also lands on a status read.
    ticks.Tick(state.DelayTicks());
  }
}

TEST_F(EngineSimTest, ABlockThatNeverAnswersIsAskedForAgainAfterEachPause) {
  // The calibration block is silenced without a count, so every try fails. After status and
  // calibration, the engine pauses 100 ticks and asks for the same two again, never reaching the
  // later blocks; silence leaves lastFailureBytes at zero.
  sim.faults().add(*sim::ParseFaultRule("silence@read-calibration", nullptr));
  ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
  ticks.Tick(20);
  EXPECT_EQ(Commands(), (Names{"status", "read-calibration"}));
  ticks.Tick(100);
  EXPECT_EQ(Commands(), (Names{"status", "read-calibration"}));
  EXPECT_EQ(state.lastFailureBytes.load(), 0);
}

TEST_F(EngineSimTest, WritesReachTheDevice) {
  StartAndReadEverything();
  {
    std::lock_guard lock(state.linkLock);
    // settingsTx starts as a copy of what was read, so the write changes only lossTime and
    // norm[2].
    state.settingsTx = state.settingsRx;
    state.settingsTx.norm[2] = 0x0BCD;
    state.settingsTx.lossTime = 42;
  }
  ticks.Place(CMD_WriteSettings);
  // Place sends the write at once. The device's block image holds lossTime at byte 1 and norm[2]
  // high byte first at bytes 16 and 17.
  const std::vector<std::uint8_t> image = sim.device().block(sim::Block::Settings);
  EXPECT_EQ(image[1], 42);
  EXPECT_EQ(image[12 + 4], 0x0B);
  EXPECT_EQ(image[12 + 5], 0xCD);
  ticks.Tick(50);  // status, then the settings read back
  EXPECT_EQ(Commands(), (Names{"write-settings", "status", "read-settings", "status"}));
  std::lock_guard lock(state.linkLock);
  EXPECT_EQ(+state.settingsRx.norm[2], 0x0BCD);

}

TEST_F(EngineSimTest, TheNameReadFindsTheModelAndASilentAddressIsNoLinkError) {
  StartAndReadEverything();
  // The name read posts to the search window: 1 when the device at the current address answers.
  ticks.Place(CMD_ReadName);
  EXPECT_EQ(searchWnd.take(), (std::vector<Post>{{CMD_ReadName, 1}}));
  // Nothing answers at 0x71. The search window gets 0, and no ErrorSIO reaches the main window, so
  // a silent address does not count as a link failure.
  state.deviceAddress = 0x71;
  mainWnd.take();
  ticks.Place(CMD_ReadName);
  EXPECT_EQ(searchWnd.take(), (std::vector<Post>{{CMD_ReadName, 0}}));
  for (const Post& post : mainWnd.take()) EXPECT_NE(post.first, CMD_ErrorSIO);
}

termios SettingsOf(const std::string& path) {
  termios t{};
  // The terminal is opened without becoming the controlling terminal and without blocking, only to
  // read its settings.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  tcgetattr(fd, &t);
  ::close(fd);
  return t;
}

TEST_F(EngineSimTest, StopWaitsOutAThousandMillisecondReadAndRestoresTheLine) {
  // The line's settings are captured before the engine opens it, to compare with them after Stop.
  const termios before = SettingsOf(sim.devicePath());
  sim.faults().add(*sim::ParseFaultRule("silence@status", nullptr));
  ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
  // Ticks are given directly, not through the driver, so the first status request goes out and the
  // engine then sits in a read the simulator never answers.
  for (int i = 0; i < 20; ++i) state.Tick();
  // Waits until the simulator has logged that request, so Stop is asked while the read is in
  // progress.
  ASSERT_TRUE(sim.log().waitForSize(1, 5s));
  const auto asked = std::chrono::steady_clock::now();
  engine.Stop();
  // Stop has to wait for the read instead of cutting it short; half a second is the least the test
  // accepts.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 500ms) << "Stop returned during the read";
  EXPECT_FALSE(state.engineRunning);
  const termios after = SettingsOf(sim.devicePath());
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST_F(EngineSimTest, AMissingPortIsReportedAsMissing) {
  // The path does not exist. Start still returns true, and the opening failure reaches the main
  // window as one failure of kind Missing.
  setenv("KVN_COM1", "/dev/kvn-no-such-port", 1);
  ASSERT_TRUE(engine.Start());
  engine.Stop();
  ASSERT_EQ(mainWnd.failures.size(), 1u);
  EXPECT_EQ(mainWnd.failures[0].error, PortOpenError::Missing);
}

}  // namespace
}  // namespace kvn::test
