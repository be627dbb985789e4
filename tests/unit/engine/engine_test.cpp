// The engine against a port in memory, with the ticks driven by the test: what goes on the line,
// in which order, after how many ticks, and who hears of it.
#include "link/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "fake_device.h"
#include "tests/support/link_harness.h"
#include "link/commands.h"
#include "link/exchange_log.h"
#include "link/tick_clock.h"

namespace kvn::test {
namespace {

using namespace std::chrono_literals;

// (function, first register) of a request: enough to tell the commands apart on the line.
using Request = std::pair<int, int>;
// Every block read uses function 3, so the first register tells the blocks apart; these match the
// device areas the tests fill, such as 0x0000 for status and 0x0400 for version.
constexpr Request kStatus{3, 0x0000}, kCalibration{3, 0x0300}, kRegulation{3, 0x0200},
    kSettings{3, 0x0100}, kVersion{3, 0x0400};

// Drives a LinkEngine whose port factory hands out FakePorts on one shared FakeLine. The line
// answers each written frame through FakeDevice, and TickDriver supplies the ticks, so the tests
// count waits exactly.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each frame the engine writes is answered by device, so a change to its areas or silentAt
    // applies from the next exchange.
    line->answer = [this](const Bytes& request) { return device(request); };
    state.mainWnd.set(&mainWnd);
    state.searchWnd.set(&searchWnd);
    state.loadWnd.set(&loadWnd);
  }
  void TearDown() override {
    // release frees a read that a test left gated, so Stop can finish the engine instead of
    // waiting on a held read.
    line->release();
    engine.Stop();
  }

  void AwaitIdle(unsigned before) { ticks.AwaitIdle(before); }
  void Tick(int n = 1) { ticks.Tick(n); }
  void Place(int code) { ticks.Place(code); }
  void Start() {
    ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
  }
  // Start-up plus the first full cycle; the engine then waits pollInterval ticks.
  void StartAndReadEverything() {
    Start();
    Tick(20);
    // Nine requests make the first cycle: a status read, then each of the four blocks followed by
    // another status read.
    ASSERT_EQ(Requests().size(), 9u);
    // From here NewRequests returns only what follows the first cycle.
    taken_ = line->writtenCount();
  }

  std::vector<Request> Requests() {
    std::lock_guard lock(line->mutex);
    std::vector<Request> requests;
    // Each written frame starts with address, function and the first register in big-endian order,
    // so bytes 1 to 3 give the Request.
    for (const Bytes& frame : line->written) requests.emplace_back(frame[1], frame[2] << 8 | frame[3]);
    return requests;
  }
  // The requests written since the last call.
  std::vector<Request> NewRequests() {
    std::vector<Request> all = Requests();
    // taken_ never exceeds the number of frames written, because it is only set from counts of
    // line->written.
    std::vector<Request> fresh(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
    taken_ = all.size();
    return fresh;
  }
  Bytes LastFrame() {
    std::lock_guard lock(line->mutex);
    return line->written.back();
  }

  LinkState state;
  FakeDevice device;
  std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
  // Each port the engine opens is a new FakePort on the same line, so opens, closes and restores
  // add up across Start and Stop pairs.
  LinkEngine engine{state, [this] { return std::make_unique<FakePort>(line); }};
  Recorder mainWnd, searchWnd, loadWnd;
  TickDriver ticks{state};
  std::size_t taken_ = 0;
};

TEST_F(EngineTest, StartsWithAStatusReadAfterTwentyTicksThenReadsEveryBlockOnce) {
  Start();
  // The start wait is 20 ticks, so nothing goes out after 19.
  Tick(19);
  EXPECT_TRUE(Requests().empty());
  Tick();
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus, kCalibration, kStatus, kRegulation, kStatus,
                                                 kSettings, kStatus, kVersion, kStatus}));
  EXPECT_EQ(line->bauds, (std::vector<int>{19200}));
  EXPECT_EQ(line->saves, 1);

  // With the default interval the poll wait is 25 ticks: 24 pass in silence, and the 25th brings
  // the status read.
  Tick(24);
  EXPECT_TRUE(NewRequests().empty());
  Tick();
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));

  // Each command is posted twice to the main window, with flag 0 and then flag 1 after a good
  // answer, as the first four posts show.
  const std::vector<Post> posts = mainWnd.take();
  ASSERT_GE(posts.size(), 4u);
  EXPECT_EQ(posts[0], Post(CMD_ReadStatus, 0));
  EXPECT_EQ(posts[1], Post(CMD_ReadStatus, 1));
  EXPECT_EQ(posts[2], Post(CMD_ReadCalibrate, 0));
  EXPECT_EQ(posts[3], Post(CMD_ReadCalibrate, 1));
  EXPECT_TRUE(state.calibrationRead && state.regulationRead && state.settingsRead && state.versionRead);
}

TEST_F(EngineTest, StoresConvertedBlocksAndIgnoresTheByteBehindThem) {
  // 116 bytes fill the status area; the final byte, 0xEE, lies behind the block and must not show
  // in the stored status.
  Bytes status(116, 0);
  status[1] = 0x02;
  status[4] = 0x12;
  status[5] = 0x34;
  status[107] = 0x42;  // VFD.f = 50.0f, straddling registers
  status[108] = 0x48;
  status[115] = 0xEE;
  device.areas[0x0000] = status;
  // In the version area, minor comes from byte 1, and bytes 4 and 5, 0x00 and 0x01, give serial
  // number 1.
  device.areas[0x0400] = {1, 3, 15, 7, 0x00, 0x01, 0x70, 0x70};
  StartAndReadEverything();
  std::lock_guard lock(state.linkLock);
  EXPECT_EQ(state.statusRx.statusFlags, 0x02);
  // 0x12 and 0x34 give 0x1234 in big-endian order; the unary + hands EXPECT_EQ a plain value
  // instead of a reference to the field.
  EXPECT_EQ(+state.statusRx.measurements[0].raw, 0x1234);
  EXPECT_EQ(+state.statusRx.VFD.f, 50.0f);
  EXPECT_EQ(state.versionData.minor, 3);
  EXPECT_EQ(+state.versionData.snNumber, 1);
}

TEST_F(EngineTest, ACommandCutsIntoTheWaitAndTheRestOfTheWaitFollows) {
  StartAndReadEverything();
  // Ten ticks into the 25-tick poll wait leave 15.
  Tick(10);
  state.dOutMask = 0x03;
  state.dOutValues = 0x01;
  Place(CMD_SetDOuts);
  // Function 0x10 writes registers; SetDOuts starts at register 0x1002.
  EXPECT_EQ(NewRequests(), (std::vector<Request>{{0x10, 0x1002}}));
  // The command went out at once, and the wait resumes with its remaining 15 ticks, not a fresh
  // 25.
  EXPECT_EQ(state.DelayTicks(), 15);
  Tick(14);
  EXPECT_TRUE(NewRequests().empty());
  Tick();
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));
}

// A parameter file may hold any interval: the live view never waits longer than 10 s.
TEST_F(EngineTest, APollIntervalBeyondTenSecondsWaitsTenSeconds) {
  // Any interval above kMaxPollIntervalTicks is clamped to it, so one clamped wait brings the next
  // status read.
  state.pollInterval = 99999;
  StartAndReadEverything();
  EXPECT_EQ(state.DelayTicks(), kMaxPollIntervalTicks);
  Tick(kMaxPollIntervalTicks);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));
}

// A new poll interval counts from the start of the wait it finds: 100 ticks into a 10 s wait, 25
// ticks is over and the status is read at once; then 60 ticks, from the next wait's start on.
// The rest of a wait that follows a command takes it too.
TEST_F(EngineTest, ANewPollIntervalTakesEffectAtTheNextPoll) {
  // kMaxPollIntervalTicks is ten seconds, so the test starts inside the longest possible wait.
  state.pollInterval = kMaxPollIntervalTicks;
  StartAndReadEverything();
  Tick(100);
  EXPECT_TRUE(NewRequests().empty());
  // IdleCount changes once the engine goes idle again; AwaitIdle waits for that, so the status
  // read that SetPollInterval alone set off has finished before the checks.
  const unsigned before = state.IdleCount();
  state.SetPollInterval(25);
  AwaitIdle(before);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));
  EXPECT_EQ(state.DelayTicks(), 25);

  Tick(5);
  state.SetPollInterval(60);
  // Five ticks into the new 25-tick wait, 60 counts from the wait's start, so 60 minus 5 leaves
  // 55.
  EXPECT_EQ(state.DelayTicks(), 55);
  Tick(10);
  Place(CMD_ReadVersion);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kVersion}));
  state.SetPollInterval(30);
  // After 5 plus 10 ticks of the 60-tick wait, the version read cut in; an interval of 30 from
  // that wait's start leaves 30 minus 15, so 15.
  EXPECT_EQ(state.DelayTicks(), 15);
  Tick(14);
  EXPECT_TRUE(NewRequests().empty());
  Tick();
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));
  // The wait after this status read is a full 30 ticks.
  EXPECT_EQ(state.DelayTicks(), 30);
}

// The start wait, the quiet after a reboot and the pause after a failure are no poll waits: a new
// interval leaves them as they are.
TEST_F(EngineTest, ANewPollIntervalLeavesOtherWaitsAlone) {
  Start();
  state.SetPollInterval(5);
  // The start wait stays at 20 ticks although the interval is now 5.
  EXPECT_EQ(state.DelayTicks(), 20);
  Tick(20);
  EXPECT_EQ(NewRequests().size(), 9u);
  EXPECT_EQ(state.DelayTicks(), 5);

  Place(CMD_Reboot);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{{0x10, 0x100B}}));
  state.SetPollInterval(1);
  // The quiet after a reboot stays at 200 ticks despite the interval of 1.
  EXPECT_EQ(state.DelayTicks(), 200);
  Tick(199);
  EXPECT_TRUE(NewRequests().empty());
  Tick();
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));
  EXPECT_EQ(state.DelayTicks(), 1);

  // The next status read gets no answer, and the failure pause of 100 ticks then keeps its length
  // under a new interval.
  device.silentAt.insert(0x0000);
  state.SetPollInterval(25);
  Tick(25);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));
  EXPECT_EQ(state.DelayTicks(), 100);
  state.SetPollInterval(1);
  EXPECT_EQ(state.DelayTicks(), 100);
}

TEST_F(EngineTest, AFlashCommandWaitsForTheDelayToRunOut) {
  StartAndReadEverything();
  Tick(18);  // 7 ticks of the poll wait are left
  // The flash command is not sent into the poll wait: it waits out the 7 ticks, then takes the
  // status read's turn, and 10 ticks follow it.
  Place(CMD_WriteBlock);
  EXPECT_TRUE(NewRequests().empty());
  Tick(6);
  EXPECT_TRUE(NewRequests().empty());
  Tick();
  EXPECT_EQ(NewRequests(), (std::vector<Request>{{0x10, 0x8000}}));
  EXPECT_EQ(state.DelayTicks(), 10);
}

TEST_F(EngineTest, AFailedExchangeClearsTheFlagsPausesOneSecondAndStartsOver) {
  StartAndReadEverything();
  mainWnd.take();
  // From now on the status read gets no answer.
  device.silentAt.insert(0x0000);
  Tick(25);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));
  // The error notice carries the failed command's code as its flag.
  EXPECT_EQ(mainWnd.take(), (std::vector<Post>{{CMD_ReadStatus, 0}, {CMD_ErrorSIO, CMD_ReadStatus}}));
  EXPECT_FALSE(state.calibrationRead || state.regulationRead || state.settingsRead || state.versionRead);
  // 100 ticks are the one-second pause, so a tick stands for 10 ms here.
  EXPECT_EQ(state.DelayTicks(), 100);
  EXPECT_EQ(state.lastFailureBytes.load(), 0) << "a silent controller";

  device.silentAt.clear();
  Tick(99);
  EXPECT_TRUE(NewRequests().empty());
  // The cleared flags make the engine read every block again, so the whole first cycle repeats.
  Tick();
  EXPECT_EQ(NewRequests().size(), 9u) << "status and all four blocks again";
}

TEST_F(EngineTest, ADeviceThatNeverAnswersOneBlockIsAskedForItAgainAfterEachPause) {
  // The calibration read fails every time, so each cycle ends after it: status, calibration, a
  // 100-tick pause, and again.
  device.silentAt.insert(0x0300);
  Start();
  Tick(20);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus, kCalibration}));
  Tick(99);
  EXPECT_TRUE(NewRequests().empty());
  Tick();
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus, kCalibration}));
  // Block reads wait up to 1000 ms for their answer.
  EXPECT_EQ(line->timeouts.back(), 1000);
}

TEST_F(EngineTest, OnlyTheLaterOfTwoCommandsPlacedBeforeTheEngineTakesOneIsPerformed) {
  StartAndReadEverything();
  {
    std::lock_guard lock(line->mutex);
    // gateReads holds the next read on the line until release, so the engine stays inside the
    // status read while both commands are placed.
    line->gateReads = true;
  }
  for (int i = 0; i < 25; ++i) state.Tick();  // the status read now hangs in its read
  {
    std::unique_lock lock(line->mutex);
    // Waiting for readWaiting makes sure the engine is blocked in its read before the commands are
    // placed; otherwise it could take the first command before the second arrives.
    line->changed.wait(lock, [&] { return line->readWaiting; });
  }
  // The second placement replaces the first: only ResetErrors, at 0x1018, follows the status read,
  // and SetDOuts is never posted.
  state.PlaceCommand(CMD_SetDOuts);
  state.PlaceCommand(CMD_ResetErrors);
  mainWnd.take();
  const unsigned before = state.IdleCount();
  line->release();
  AwaitIdle(before);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus, {0x10, 0x1018}}));
  for (const Post& post : mainWnd.take()) EXPECT_NE(post.first, CMD_SetDOuts);
}

// The data bytes each write puts on the line, from its argument fields or buffers.
TEST_F(EngineTest, WritesCarryTheirArgumentsInWireOrder) {
  StartAndReadEverything();
  struct Case {
    int code;
    std::function<void()> prepare;
    int firstRegister;
    Bytes data;
  };
  // Each case gives the state a command reads, its first register and the data bytes it must put
  // on the line; multi-byte values go big-endian, so 0x0123 becomes 0x01 0x23.
  const Case cases[] = {
      {CMD_SetDAC, [&] { state.dacSelect = 2; state.dac1Value = 10; state.dac2Value = 200; }, 0x1003,
       {0x00, 0x0A, 0x01, 0xC8}},
      {CMD_WriteAddress, [&] { state.newAddress = 0x20; }, 0x0403, {0x20, 0x20}},
      {CMD_VFD_Power, [&] { state.vfdPower = 1; }, 0x1020, {0x00, 0x01}},
      {CMD_ResetErrors, [] {}, 0x1018, {0x00, 0x00}},
      {CMD_SetDOuts, [&] { state.dOutMask = 0x81; state.dOutValues = 0x01; }, 0x1002, {0x81, 0x01}},
      {CMD_WriteSN, [&] { std::lock_guard l(state.linkLock); state.versionData.snYear = 15;
                          // versionData is shared with the engine's thread under linkLock, so it
                          // is filled while holding the lock.
                          state.versionData.snMonth = 7; state.versionData.snNumber = 0x0123; },
       0x0401, {15, 7, 0x01, 0x23}},
  };
  for (const Case& c : cases) {
    c.prepare();
    Place(c.code);
    const Bytes frame = LastFrame();
    // A write frame has 7 header bytes (address, function, register, count and byte count), then
    // the data and a 2-byte CRC, hence 9 plus the data.
    ASSERT_EQ(frame.size(), 9 + c.data.size()) << c.code;
    EXPECT_EQ(frame[0], 0x70) << c.code;
    EXPECT_EQ(frame[2] << 8 | frame[3], c.firstRegister) << c.code;
    EXPECT_EQ(Bytes(frame.begin() + 7, frame.end() - 2), c.data) << c.code;
    // The CRC covers everything before it and is sent low byte first.
    EXPECT_EQ(Crc16(frame.data(), frame.size() - 2), frame[frame.size() - 2] | frame[frame.size() - 1] << 8);
  }
  EXPECT_FALSE(state.versionRead) << "a serial number write asks for the version again";
  EXPECT_EQ(state.DelayTicks(), 50);
}

TEST_F(EngineTest, ASettingsWriteSendsTheConvertedSendBufferAndTwoZeros) {
  StartAndReadEverything();
  // A long frame first, so that an earlier request's bytes would show in the spare register.
  state.flashRecord.fill(0xEE);
  Place(CMD_WriteBlock);
  Tick(25);
  // 139 bytes are 130 data bytes inside the 9 bytes of frame.
  ASSERT_EQ(LastFrame().size(), 139u);
  SettingsBlock settings{};
  settings.lossTime = 10;
  settings.norm[0] = 0x1234;
  settings.norm[5] = 0xBEEF;
  {
    std::lock_guard lock(state.linkLock);
    state.settingsTx = settings;
  }
  Place(CMD_WriteSettings);
  const Bytes frame = LastFrame();
  // 35 bytes hold 26 data bytes, whose count is in frame[6], inside 9 bytes of frame; the data
  // begins at frame[7].
  ASSERT_EQ(frame.size(), 35u);
  EXPECT_EQ(frame[6], 26);
  // Fields go big-endian: lossTime 10 lands in the second data byte, and norm[0] 0x1234 lands as
  // 0x12 0x34 at offsets 12 and 13.
  EXPECT_EQ(frame[7 + 1], 10);
  EXPECT_EQ(frame[7 + 12], 0x12);
  EXPECT_EQ(frame[7 + 13], 0x34);
  EXPECT_EQ(frame[7 + 22], 0xBE);
  // The last two data bytes are the spare register's zeros; they would show 0xEE if the earlier
  // frame's bytes were left in the buffer.
  EXPECT_EQ(frame[7 + 24], 0);
  EXPECT_EQ(frame[7 + 25], 0);
  EXPECT_FALSE(state.settingsRead);
  EXPECT_EQ(+state.settingsTx.norm[0], 0x1234) << "the send buffer itself is not converted";
  NewRequests();
  Tick(50);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus, kSettings, kStatus}))
      << "the block is read back after the next status read";
}

TEST_F(EngineTest, ChannelCalibrationIsFollowedByTheCalibrationRead) {
  StartAndReadEverything();
  state.calibChannel = 3;
  state.calibPoint = 1;
  Place(CMD_ChannelCalibrate);
  const Bytes frame = LastFrame();
  // ChannelCalibrate carries the channel and the point as its first two data bytes.
  EXPECT_EQ(frame[7], 3);
  EXPECT_EQ(frame[8], 1);
  Tick(25);  // the rest of the poll wait, which the command cut into
  // The calibration block is read back before the status read that ends the wait.
  EXPECT_EQ(NewRequests(), (std::vector<Request>{{0x10, 0x1011}, kCalibration, kStatus}));
}

TEST_F(EngineTest, RebootReadsNoAnswerAndLeavesTwoSecondsOfQuiet) {
  StartAndReadEverything();
  const std::size_t reads = line->timeouts.size();
  mainWnd.take();
  Place(CMD_Reboot);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{{0x10, 0x100B}}));
  // No new read timeout was set, so the reboot read no answer.
  EXPECT_EQ(line->timeouts.size(), reads);
  EXPECT_EQ(mainWnd.take(), (std::vector<Post>{{CMD_Reboot, 0}}));
  Tick(199);
  EXPECT_TRUE(NewRequests().empty());
  Tick();
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));
}

TEST_F(EngineTest, FlashCommandsUseTheRecordAndReportToTheLoadReceiverFirst) {
  StartAndReadEverything();
  std::vector<std::string> order;
  std::mutex orderMutex;
  // Each entry notes how many frames had been written when the load receiver heard of the command.
  auto log = [&](const char* who) {
    return [&, who](int code, int flag) {
      std::lock_guard lock(orderMutex);
      order.push_back(std::string(who) + " " + std::to_string(code) + "," + std::to_string(flag) +
                      " after " + std::to_string(line->writtenCount()));
    };
  };
  loadWnd.onPost = log("load");

  state.flashRecord.fill(0x11);
  state.flashRecord[0] = 0x00;
  state.flashRecord[1] = 0x02;  // block 2
  Place(CMD_WriteBlock);
  Tick(25);  // held back until the poll wait has run out
  Bytes frame = LastFrame();
  ASSERT_EQ(frame.size(), 139u);
  // The header is address 0x70, a write from register 0x8000, 0x41 registers and 0x82 data bytes,
  // then the block number 0x0002 from the record's first two bytes.
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 9), (Bytes{0x70, 0x10, 0x80, 0x00, 0x00, 0x41, 0x82, 0x00, 0x02}));
  EXPECT_EQ(frame[9], 0x11);

  state.flashRecord[0] = 0x7A;
  state.flashRecord[1] = 0x00;
  Place(CMD_WritePage);
  Tick(10);
  frame = LastFrame();
  // WritePage writes one register at 0x8041, with two data bytes taken from the record's first two
  // bytes.
  EXPECT_EQ(Bytes(frame.begin() + 2, frame.begin() + 9), (Bytes{0x80, 0x41, 0x00, 0x01, 0x02, 0x7A, 0x00}));

  state.flashRecord[0] = 0x7B;
  state.flashRecord[1] = 0x80;
  Place(CMD_ReadBlock);
  Tick(10);
  frame = LastFrame();
  EXPECT_EQ(Bytes(frame.begin() + 2, frame.begin() + 9), (Bytes{0x80, 0x48, 0x00, 0x01, 0x02, 0x7B, 0x80}));
  // The read back waits up to 1000 ms, and the device's flash block ends up in readBack.
  EXPECT_EQ(line->timeouts.back(), 1000);
  EXPECT_EQ(Bytes(state.readBack.begin(), state.readBack.end()), device.flashBlock);
  EXPECT_EQ(state.DelayTicks(), 1);

  EXPECT_EQ(NewRequests(), (std::vector<Request>{{0x10, 0x8000}, {0x10, 0x8041}, {0x10, 0x8048}}))
      << "each flash command takes the place of the status read";
  Tick(1);
  EXPECT_EQ(NewRequests(), (std::vector<Request>{kStatus}));
  const std::size_t beforeErase = line->writtenCount();
  Place(CMD_EraseCRC);
  // EraseCRC leaves 200 ticks of wait.
  EXPECT_EQ(state.DelayTicks(), 200);
  std::lock_guard lock(orderMutex);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0].substr(0, 11), "load 129,1 ");
  EXPECT_EQ(order[1].substr(0, 11), "load 130,1 ");
  EXPECT_EQ(order[2].substr(0, 11), "load 133,1 ");
  EXPECT_EQ(order[3], "load 131,0 after " + std::to_string(beforeErase)) << "told before the request goes out";
}

TEST_F(EngineTest, AFlashCommandWithoutAnAnswerTellsTheLoadReceiverThenTakesTheFailurePath) {
  StartAndReadEverything();
  device.silentAt.insert(0x8041);
  mainWnd.take();
  Place(CMD_WritePage);
  Tick(25);
  // The load receiver hears only flag 0, while the main window also gets the error notice.
  EXPECT_EQ(loadWnd.take(), (std::vector<Post>{{CMD_WritePage, 0}}));
  EXPECT_EQ(mainWnd.take(), (std::vector<Post>{{CMD_WritePage, 0}, {CMD_ErrorSIO, CMD_WritePage}}));
  // The load places the command again at once: a second's pause per retry would stretch a load
  // over a noisy line.
  EXPECT_EQ(state.DelayTicks(), 10);
}

TEST_F(EngineTest, TheNameReadReportsOnlyToTheSearchReceiverAndNeverFails) {
  StartAndReadEverything();
  Tick(25);
  NewRequests();
  struct Case {
    const char* what;
    Bytes name;
    bool silent;
    int flag;
  };
  Bytes almost = ModelName();
  // The byte after the name must be zero for the answer to count as the model.
  almost[13] = 0x01;
  const Case cases[] = {
      {"the model", ModelName(), false, 1},
      {"a non-zero byte after the name", almost, false, 0},
      {"silence", ModelName(), true, 0},
  };
  for (const Case& c : cases) {
    device.areas[0x0404] = c.name;
    if (c.silent) device.silentAt.insert(0x0404);
    mainWnd.take();
    Place(CMD_ReadName);
    EXPECT_EQ(searchWnd.take(), (std::vector<Post>{{CMD_ReadName, c.flag}})) << c.what;
    EXPECT_EQ(mainWnd.take().front(), Post(CMD_ReadName, 0)) << c.what;
    EXPECT_TRUE(state.calibrationRead) << c.what << ": no failure path";
    // Name reads wait 100 ms, a tenth of a block read's limit.
    EXPECT_EQ(line->timeouts.back(), 100);
    device.silentAt.clear();
  }
  Tick(25);
  EXPECT_EQ(NewRequests().back(), kStatus) << "the status read follows the rest of the wait";
}

TEST_F(EngineTest, AReceiverClearedFromItsSlotHearsNothingMore) {
  StartAndReadEverything();
  Tick(25);
  // A cleared slot silences that receiver for every later post.
  state.searchWnd.set(nullptr);
  device.areas[0x0404] = ModelName();
  Place(CMD_ReadName);
  EXPECT_TRUE(searchWnd.take().empty());
}

TEST_F(EngineTest, StopWaitsForTheReadInProgressThenRestoresAndClosesThePort) {
  StartAndReadEverything();
  {
    std::lock_guard lock(line->mutex);
    line->gateReads = true;
  }
  state.Tick();
  // The 25 ticks end the poll wait and start the status read that the gate then holds.
  for (int i = 0; i < 24; ++i) state.Tick();
  {
    std::unique_lock lock(line->mutex);
    line->changed.wait(lock, [&] { return line->readWaiting; });
  }
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    engine.Stop();
    stopped = true;
  });
  // 50 ms give Stop time to return early if it did not wait for the read.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(stopped) << "Stop returned while the engine was still in its read";
  line->release();
  stopper.join();
  // Stop restores the saved line settings once and closes the port once.
  EXPECT_EQ(line->restores, 1);
  EXPECT_EQ(line->closes, 1);
  EXPECT_FALSE(state.engineRunning);
  EXPECT_FALSE(state.stopRequest);
}

// On the steady clock nobody ticks: the engine wakes itself for the first cycle, sleeps through
// the poll wait, and a command or a stop still reach it there.
TEST_F(EngineTest, OnTheSteadyClockTheEngineRunsItsWaitsAloneAndACommandOrAStopCutsIn) {
  // The interval is clamped to ten seconds, so the poll wait is still running when the command is
  // placed.
  state.pollInterval = 1000000;
  TickClock clock(state);
  clock.Start();
  ASSERT_TRUE(engine.Start());
  auto awaitRequests = [this](std::size_t count, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (line->writtenCount() < count) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << what;
      std::this_thread::sleep_for(1ms);
    }
  };
  awaitRequests(9, "the start wait never ended");
  ASSERT_TRUE(state.PlaceCommand(CMD_ReadVersion));
  awaitRequests(10, "the command did not cut into the poll wait");
  EXPECT_EQ(Requests().back(), kVersion);
  EXPECT_GT(state.DelayTicks(), 0) << "the rest of the poll wait follows the command";
  engine.Stop();
  EXPECT_EQ(line->closes, 1);
  // Nothing more went out after Stop: only the first cycle and the version read.
  EXPECT_EQ(line->writtenCount(), 10u);
}

TEST_F(EngineTest, AStopDuringTheStartWaitNeedsNoTicks) {
  Start();
  // Stop during the 20-tick start wait returns without any tick.
  engine.Stop();
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(line->restores, 1);
  EXPECT_EQ(line->closes, 1);
  ASSERT_TRUE(engine.Start()) << "the port can be opened again";
  engine.Stop();
  // Each Start opens the port anew.
  EXPECT_EQ(line->opens, 2);
}

TEST_F(EngineTest, APortThatDoesNotOpenIsReportedOnceAndNothingIsPosted) {
  line->openFails = true;
  line->openError = PortOpenError::Busy;
  ASSERT_TRUE(engine.Start());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (true) {
    {
      std::lock_guard lock(mainWnd.mutex);
      // The failure is checked under the receiver's mutex because the engine reports it from its
      // own thread.
      if (!mainWnd.failures.empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(1ms);
  }
  engine.Stop();
  EXPECT_EQ(mainWnd.failures.size(), 1u);
  EXPECT_EQ(mainWnd.failures[0].error, PortOpenError::Busy);
  EXPECT_TRUE(mainWnd.take().empty());
  EXPECT_FALSE(state.engineRunning);
  // A port that never opened is never restored.
  EXPECT_EQ(line->restores, 0);
}

TEST_F(EngineTest, ANegativePollIntervalPollsWithoutPauseInsteadOfStopping) {
  // A negative interval means no pause at all: polling carries on without ticks, and the engine
  // never goes idle, so IdleCount stays the same.
  state.pollInterval = -5;
  Start();
  const unsigned before = state.IdleCount();
  state.Tick();
  for (int i = 0; i < 19; ++i) state.Tick();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // 12 frames are the 9 of the first cycle plus three status reads made without a tick.
  while (line->writtenCount() < 12) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "polling stopped";
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(state.IdleCount(), before);
}

// The exchanges as the engine records them: one record per exchange, the bytes as they went and
// came, and the verdict the engine acted on.
class EngineRecordTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The engine records into log once it is set; TearDown takes the log away only after the
    // engine has stopped.
    state.exchangeLog = &log;
  }
  void TearDown() override {
    EngineTest::TearDown();
    state.SwapExchangeLog(nullptr);
  }
  std::vector<ExchangeRecord> Drained() {
    std::vector<ExchangeRecord> records;
    log.Drain(records);
    return records;
  }
  std::vector<Bytes> Written() {
    std::lock_guard lock(line->mutex);
    return line->written;
  }
  void Answer(std::function<Bytes(const Bytes&)> device) {
    std::lock_guard lock(line->mutex);
    line->answer = std::move(device);
  }
  // The log has room for 64 records.
  ExchangeLog log{64};
};

TEST_F(EngineRecordTest, EveryExchangeIsRecordedWithTheBytesOnTheLine) {
  device.areas[0x0000] = Bytes(116, 0x11);
  StartAndReadEverything();
  const std::vector<ExchangeRecord> records = Drained();
  ASSERT_EQ(records.size(), 9u);
  const std::vector<Bytes> written = Written();
  const int commands[] = {CMD_ReadStatus, CMD_ReadCalibrate, CMD_ReadStatus, CMD_ReadRegulate, CMD_ReadStatus,
                          CMD_ReadSettings, CMD_ReadStatus, CMD_ReadVersion, CMD_ReadStatus};
  std::int64_t lastStart = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ExchangeRecord& record = records[i];
    SCOPED_TRACE(i);
    const Bytes request(record.request.begin(), record.request.begin() + record.requestLength);
    const Bytes answer(record.answer.begin(), record.answer.begin() + record.answerLength);
    // Sequence numbers start at 1 and rise by one per exchange.
    EXPECT_EQ(record.sequence, i + 1);
    EXPECT_EQ(record.command, commands[i]);
    EXPECT_EQ(record.address, 0x70);
    EXPECT_EQ(request, written[i]);
    // device answers the same request the same way, so calling it again gives the answer the line
    // returned.
    EXPECT_EQ(answer, device(request));
    EXPECT_EQ(record.verdict, ExchangeVerdict::Good);
    EXPECT_GE(record.responseMicros, 1);
    EXPECT_GE(record.startMicros, lastStart);
    EXPECT_GT(record.wallMicros, 1'600'000'000'000'000) << "microseconds since 1970";
    lastStart = record.startMicros;
  }

  Place(CMD_Reboot);
  const std::vector<ExchangeRecord> reboot = Drained();
  ASSERT_EQ(reboot.size(), 1u);
  // A reboot reads no answer: its verdict is Sent, with no answer bytes and a response time of -1.
  EXPECT_EQ(reboot[0].verdict, ExchangeVerdict::Sent);
  EXPECT_EQ(reboot[0].answerLength, 0u);
  EXPECT_EQ(reboot[0].responseMicros, -1);
  EXPECT_EQ(reboot[0].requestLength, LastFrame().size());

  // Once the log is taken away the engine leaves it alone.
  EXPECT_EQ(state.SwapExchangeLog(nullptr), &log);
  Tick(200);
  EXPECT_FALSE(NewRequests().empty());
  EXPECT_TRUE(Drained().empty());
}

TEST_F(EngineRecordTest, AFailedAnswerIsRecordedWithWhatCameAndTheVerdictTheFailurePathReports) {
  StartAndReadEverything();
  Drained();
  const Bytes request = Written().front();  // a status read
  const Bytes good = device(request);
  // A converter that hears its own transmission: the request, then the answer, read as far as
  // the answer's length.
  Bytes echoed = request;
  // echoed is the request followed by the good answer, cut so that the whole is as long as the
  // good answer alone.
  echoed.insert(echoed.end(), good.begin(), good.end() - static_cast<std::ptrdiff_t>(request.size()));
  Bytes badCrc = good;
  badCrc.back() ^= 0x01;
  Bytes otherAddress = good;
  otherAddress[0] = 0x71;
  // The old CRC is dropped and a fresh one appended, so only the address is wrong.
  otherAddress.resize(otherAddress.size() - 2);
  AppendCrc(otherAddress);
  // Function 0x83 is function 3 with the exception bit set, followed by exception code 2.
  Bytes exception = {0x70, 0x83, 0x02};
  AppendCrc(exception);
  struct Case {
    const char* what;
    Bytes answer;
    ExchangeVerdict verdict;
    std::uint8_t detail;
  };
  const Case cases[] = {
      {"silence", {}, ExchangeVerdict::NoAnswer, 0},
      {"cut short", Bytes(good.begin(), good.begin() + 10), ExchangeVerdict::Short, 0},
      {"a wrong CRC", badCrc, ExchangeVerdict::Crc, 0},
      {"another slave", otherAddress, ExchangeVerdict::WrongAddress, 0x71},
      {"an exception", exception, ExchangeVerdict::Exception, 2},
      {"noise", {0x00, 0xFF, 0x13}, ExchangeVerdict::Garbage, 0},
      {"the request echoed", echoed, ExchangeVerdict::UnexpectedEcho, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer([&](const Bytes&) { return c.answer; });
    mainWnd.take();
    Tick(100);  // the rest of the poll wait, or the pause after the previous failure
    const std::vector<ExchangeRecord> records = Drained();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, CMD_ReadStatus);
    EXPECT_EQ(records[0].verdict, c.verdict);
    EXPECT_EQ(records[0].detail, c.detail);
    EXPECT_EQ(Bytes(records[0].answer.begin(), records[0].answer.begin() + records[0].answerLength), c.answer);
    // responseMicros is negative exactly when nothing came back.
    EXPECT_EQ(records[0].responseMicros < 0, c.answer.empty());
    EXPECT_EQ(mainWnd.take().back(), Post(CMD_ErrorSIO, CMD_ReadStatus));
    // The fault kept for the window maps to the same verdict as the record.
    EXPECT_EQ(VerdictFor(static_cast<AnswerFault>(state.lastFailureFault.load())), c.verdict)
        << "the failure the window counts is the recorded one";
  }
}

TEST_F(EngineRecordTest, ASilentAddressInASearchIsRecordedAsNoAnswer) {
  StartAndReadEverything();
  Drained();
  // A name read at a silent address takes the search path, which never fails, yet the record still
  // shows the silence.
  device.silentAt.insert(0x0404);
  Place(CMD_ReadName);
  const std::vector<ExchangeRecord> records = Drained();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].command, CMD_ReadName);
  EXPECT_EQ(records[0].verdict, ExchangeVerdict::NoAnswer);
}

}  // namespace
}  // namespace kvn::test
