// The engine over a TCP link to the simulated controller playing a serial device server on the
// loopback, with the ticks driven by the test: the same cycle as over a serial line, and the
// link's own faults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "link/commands.h"
#include "link/engine.h"
#include "sim/simulator.h"
#include "tests/support/link_harness.h"
#include "tests/support/refusing_port.h"

namespace kvn::test {
namespace {

using Names = std::vector<std::string>;

// Starts a simulator acting as a TCP device server at listen. EXPECT is used rather than ASSERT
// because gtest's fatal assertions only work in functions returning void, so a failed start still
// returns the simulator.
std::unique_ptr<sim::Simulator> StartOnTcp(const std::string& listen) {
  sim::SimOptions options;
  options.tcpListen = listen;
  auto simulator = std::make_unique<sim::Simulator>(options);
  std::string error;
  EXPECT_TRUE(simulator->start(&error)) << error;
  return simulator;
}

class EngineTcpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose a free port, and devicePath gives the engine the address it
    // got.
    sim = StartOnTcp("127.0.0.1:0");
    setenv("KVN_COM1", sim->devicePath().c_str(), 1);
    state.mainWnd.set(&mainWnd);
  }
  void TearDown() override {
    engine.Stop();
    unsetenv("KVN_COM1");
  }

  Names Commands() {
    Names names;
    const auto entries = sim->log().entries();
    for (std::size_t i = seen_; i < entries.size(); ++i) names.emplace_back(entries[i].command);
    seen_ = entries.size();
    return names;
  }

  std::unique_ptr<sim::Simulator> sim;
  LinkState state;
  LinkEngine engine{state};
  Recorder mainWnd;
  TickDriver ticks{state};
  std::size_t seen_ = 0;
};

TEST_F(EngineTcpTest, PollsAndWritesAsOverASerialLine) {
  ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
  ticks.Tick(20);
  EXPECT_EQ(Commands(), (Names{"status", "read-calibration", "status", "read-regulation", "status",
                               "read-settings", "status", "read-version", "status"}));
  ticks.Tick(25);
  EXPECT_EQ(Commands(), (Names{"status"}));

  {
    std::lock_guard lock(state.linkLock);
    // regulationTx starts as a copy of the read block, so only stopTime differs.
    state.regulationTx = state.regulationRx;
    state.regulationTx.stopTime = 0x3344;
  }
  ticks.Place(CMD_WriteRegulate);
  ticks.Tick(50);
  // Within 50 ticks the write goes first, then a status, the regulation block read back, and
  // another status.
  EXPECT_EQ(Commands(), (Names{"write-regulation", "status", "read-regulation", "status"}));
  std::lock_guard lock(state.linkLock);
  EXPECT_EQ(+state.regulationRx.stopTime, 0x3344);
  for (const Post& post : mainWnd.take()) EXPECT_NE(post.first, CMD_ErrorSIO);
}

TEST_F(EngineTcpTest, AConnectionDroppedMidPollFailsLikeAPulledCableAndTheNextStartReconnects) {
  ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
  ticks.Tick(20);
  ASSERT_EQ(Commands().size(), 9u);
  const std::string address = sim->devicePath().substr(std::string("rtutcp://").size());
  sim->stop();  // the device server goes away with the connection
  mainWnd.take();

  ticks.Tick(25);
  // With the server gone, the status read fails with no bytes received and is posted the same way
  // as a serial failure. It is not a port-open failure, so failures stays empty.
  EXPECT_EQ(mainWnd.take(), (std::vector<Post>{{CMD_ReadStatus, 0}, {CMD_ErrorSIO, CMD_ReadStatus}}));
  EXPECT_EQ(state.lastFailureBytes.load(), 0);
  ticks.Tick(100);  // the pause, then the next read fails the same way: the engine keeps its pace
  EXPECT_EQ(mainWnd.take(), (std::vector<Post>{{CMD_ReadStatus, 0}, {CMD_ErrorSIO, CMD_ReadStatus}}));
  EXPECT_TRUE(mainWnd.failures.empty());

  // The new simulator's log starts empty, so seen_ goes back to 0; the engine only connects again
  // on a fresh Start.
  sim = StartOnTcp(address);  // back on the same port
  seen_ = 0;
  engine.Stop();
  ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
  ticks.Tick(20);
  EXPECT_EQ(Commands().size(), 9u);
}

TEST_F(EngineTcpTest, AnIpv6LinkPollsAlike) {
  sim::SimOptions options;
  options.tcpListen = "[::1]:0";
  sim = std::make_unique<sim::Simulator>(options);
  std::string error;
  // On a host without an IPv6 loopback the test is skipped, not failed.
  if (!sim->start(&error)) GTEST_SKIP() << "no IPv6 loopback here: " << error;
  // rfind at position 0 checks that the path starts with the bracketed IPv6 loopback address.
  ASSERT_EQ(sim->devicePath().rfind("rtutcp://[::1]:", 0), 0u) << sim->devicePath();
  setenv("KVN_COM1", sim->devicePath().c_str(), 1);
  ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
  ticks.Tick(20);
  EXPECT_EQ(Commands().size(), 9u);
  EXPECT_TRUE(mainWnd.failures.empty());
}

TEST_F(EngineTcpTest, ALinkThatCannotConnectIsAPortFailureWithItsReason) {
  const RefusingPort refusing;
  ASSERT_TRUE(refusing.bound());
  // Each case pairs a device given through KVN_COM1 with the failure kind expected: a port that
  // refuses, a host under .invalid, which never resolves, and an address with no port.
  const struct {
    std::string device;
    PortOpenError error;
  } cases[] = {
      {refusing.name(), PortOpenError::Refused},
      {"rtutcp://pump-station.invalid:4001", PortOpenError::UnknownHost},
      {"rtutcp://127.0.0.1", PortOpenError::BadAddress},
  };
  for (const auto& c : cases) {
    setenv("KVN_COM1", c.device.c_str(), 1);
    mainWnd.failures.clear();
    // Start returns true even when the link cannot open. The failure is reported once to the main
    // window, with the port name COM1 and the device text exactly as given.
    ASSERT_TRUE(engine.Start());
    engine.Stop();
    ASSERT_EQ(mainWnd.failures.size(), 1u) << c.device;
    EXPECT_EQ(mainWnd.failures[0].error, c.error) << c.device;
    EXPECT_EQ(mainWnd.failures[0].name, "COM1");
    EXPECT_EQ(mainWnd.failures[0].device, c.device);
  }
}

}  // namespace
}  // namespace kvn::test
