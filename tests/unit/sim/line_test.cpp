// The pseudo-terminal line: reopening, pacing, stopping, the link, and the request log.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "sim_fixture.h"

namespace kvn::sim::test {
namespace {

using Line = SimOverPty;
using Clock = std::chrono::steady_clock;

// Builds the name under gtest's temporary directory and adds the process id, so test processes
// that run at the same time and use the same name get different paths.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "kvn-sim-" + std::to_string(::getpid()) + "-" + name;
}

// Destroying the client closes the master's end of the line. A new client on the same device path
// must still get the 116-byte status data, which is 58 registers of 2 bytes each.
TEST_F(Line, ServesAgainAfterTheMasterClosesAndReopens) {
  start();
  EXPECT_EQ(status().size(), 116U);
  client.reset();
  std::this_thread::sleep_for(milliseconds(100));
  client = std::make_unique<LineClient>(sim->devicePath());
  ASSERT_TRUE(client->isOpen());
  EXPECT_EQ(status().size(), 116U);
}

TEST_F(Line, PacedAnswerTakesTheLinesTime) {
  SimOptions options = Defaults();
  options.pacing = true;
  options.baud = 9600;
  start(options);
  const auto begin = Clock::now();
  // 121 bytes is the whole answer to a 58-register read: address, function and byte count, then
  // 116 data bytes, then 2 CRC bytes.
  const Bytes answer = client->exchange(ReadRequest(kAddress, 0, 58), 121);
  const auto took = Clock::now() - begin;
  ASSERT_EQ(answer.size(), 121U);
  EXPECT_TRUE(HasGoodCrc(answer));
  // 8 request bytes and 121 answer bytes at 10 bits each: 134 ms at 9600 baud.
  EXPECT_GE(took, milliseconds(125));
}

// The Late rule holds the answer for 30 s, so stop() passes the 10 s bound only if it ends the
// wait instead of sitting out the delay. The 100 ms pause lets the request arrive first, which the
// injected count of 1 confirms.
TEST_F(Line, StopEndsALateAnswerPromptly) {
  SimOptions options = Defaults();
  options.lateDelay = milliseconds(30'000);
  options.faults.push_back({FaultKind::Late, "status", 1.0, -1});
  start(options);
  client->send(ReadRequest(kAddress, 0, 58));
  std::this_thread::sleep_for(milliseconds(100));
  const auto begin = Clock::now();
  sim->stop();
  EXPECT_LT(Clock::now() - begin, milliseconds(10'000));
  EXPECT_EQ(sim->faults().injected(FaultKind::Late), 1U);
}

// The answer arrives 500 ms late, so the 250 ms exchange gets nothing and the following receive,
// which waits up to kAnswerWait, gets it with a good CRC. The second read gets the Garbage answer.
// Its first 121 bytes are not the frame, so the CRC check fails.
TEST_F(Line, LateAndGarbageAnswersReachTheMasterSpoiled) {
  SimOptions options = Defaults();
  options.lateDelay = milliseconds(500);
  options.faults.push_back({FaultKind::Late, "status", 1.0, 1});
  options.faults.push_back({FaultKind::Garbage, "status", 1.0, 1});
  start(options);
  EXPECT_TRUE(client->exchange(ReadRequest(kAddress, 0, 58), 121, milliseconds(250)).empty());
  const Bytes late = client->receive(121);
  ASSERT_EQ(late.size(), 121U);
  EXPECT_TRUE(HasGoodCrc(late));

  const Bytes garbled = client->exchange(ReadRequest(kAddress, 0, 58), 121);
  ASSERT_EQ(garbled.size(), 121U);
  EXPECT_FALSE(HasGoodCrc(garbled));
  EXPECT_EQ(sim->faults().injected(FaultKind::Late), 1U);
  EXPECT_EQ(sim->faults().injected(FaultKind::Garbage), 1U);
}

// The symlink must name the device while the simulator runs, and a client must work through it; 13
// bytes is 5 + 2 × 4 registers. stop() must remove the link.
TEST_F(Line, LinkPointsToTheDeviceWhileRunning) {
  const std::string link = TempPath("link");
  SimOptions options = Defaults();
  options.linkPath = link;
  start(options);
  EXPECT_EQ(std::filesystem::read_symlink(link), sim->devicePath());
  LineClient viaLink(link);
  ASSERT_TRUE(viaLink.isOpen());
  EXPECT_EQ(viaLink.exchange(ReadRequest(kAddress, 0x0400, 4), 13).size(), 13U);
  sim->stop();
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// A regular file at linkPath makes start() fail. The error must name the path, and the file must
// survive with its contents; the test deletes it afterwards.
TEST(LineLink, RefusesToReplaceAFileThatIsNotALink) {
  const std::string path = TempPath("file");
  std::ofstream(path) << "keep me";
  SimOptions options;
  options.linkPath = path;
  Simulator sim(options);
  std::string error;
  EXPECT_FALSE(sim.start(&error));
  EXPECT_NE(error.find(path), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  std::filesystem::remove(path);
}

TEST(LineOptions, RefusesOtherBaudRates) {
  SimOptions options;
  options.baud = 4800;
  Simulator sim(options);
  std::string error;
  EXPECT_FALSE(sim.start(&error));
  EXPECT_FALSE(error.empty());
}

// The first wait shows that start() logs nothing. The last request uses address 0x20, so no answer
// comes, and it is sent rather than exchanged. waitForSize(4) therefore also covers the request
// that was never answered.
TEST_F(Line, LogRecordsEveryRequestInOrder) {
  start();
  EXPECT_FALSE(sim->log().waitForSize(1, milliseconds(50)));
  status();
  readRegisters(0x0100, 13);
  writeRegister(0x1002, 0x0101);
  client->send(ReadRequest(0x20, 0x0404, 8));
  ASSERT_TRUE(sim->log().waitForSize(4, kAnswerWait));
  const auto log = sim->log().entries();
  ASSERT_EQ(log.size(), 4U);
  EXPECT_EQ(log[0].command, "status");
  EXPECT_EQ(log[0].function, 0x03);
  EXPECT_EQ(log[0].count, 58);
  EXPECT_EQ(log[1].command, "read-settings");
  EXPECT_EQ(log[1].firstRegister, 0x0100);
  EXPECT_EQ(log[2].command, "outputs");
  EXPECT_EQ(log[2].function, 0x10);
  EXPECT_EQ(log[2].outcome, Outcome::Answered);
  EXPECT_EQ(log[3].command, "read-name");
  EXPECT_EQ(log[3].address, 0x20);
  EXPECT_EQ(log[3].outcome, Outcome::OtherAddress);
  EXPECT_LE(log[0].time, log[1].time);
  EXPECT_LE(log[1].time, log[2].time);
  // The condition already holds, so waitUntil must return true well within its 10 ms.
  EXPECT_TRUE(sim->log().waitUntil(
      [](const auto& entries) { return entries.size() == 4 && entries[2].command == "outputs"; },
      milliseconds(10)));
}

}  // namespace
}  // namespace kvn::sim::test
