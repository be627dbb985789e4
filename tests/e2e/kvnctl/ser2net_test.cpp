// kvnctl through ser2net in COM port control mode, serving a simulator's pseudo-terminal: the
// rfc2217:// link against a device server that is not the tests' own.
#include <gtest/gtest.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "ser2net_server.h"
#include "sim/simulator.h"
#include "tests/support/hex_file.h"

namespace kvn::test {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class Ser2netTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Ser2netServer::Installed()) GTEST_SKIP() << "ser2net is not installed (scripts/install-deps installs it)";
    char pattern[] = "/tmp/kvnctl-ser2net-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::string error;
    ASSERT_TRUE(simulator_->start(&error)) << error;
    server_ = std::make_unique<Ser2netServer>(simulator_->devicePath(), folder_);
    ASSERT_TRUE(server_->listening()) << "ser2net does not listen";
  }
  void TearDown() override {
    server_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string Link() const { return server_->link(); }

  static ChildResult Run(const std::vector<std::string>& arguments) {
    ChildProcess child(KVNCTL_PATH, arguments);
    EXPECT_TRUE(child.started());
    return child.Wait();
  }

  // A second controller on a pseudo-terminal of its own, for the same work done without the server.
  static std::unique_ptr<sim::Simulator> StartDirect() {
    auto direct = std::make_unique<sim::Simulator>();
    std::string error;
    EXPECT_TRUE(direct->start(&error)) << error;
    return direct;
  }

  std::unique_ptr<sim::Simulator> simulator_ = std::make_unique<sim::Simulator>();
  std::unique_ptr<Ser2netServer> server_;
  std::string folder_;
};

TEST_F(Ser2netTest, StatusAndBackupThroughTheDeviceServerMatchThoseOnThePseudoTerminal) {
  const ChildResult direct = Run({"--port", simulator_->devicePath(), "status"});
  ASSERT_EQ(direct.exitCode, 0) << direct.err;
  const ChildResult served = Run({"--port", Link(), "status"});
  ASSERT_EQ(served.exitCode, 0) << served.err;
  // The simulator's measured values move between reads; the identification does not.
  EXPECT_EQ(served.out.substr(0, served.out.find('\n')), direct.out.substr(0, direct.out.find('\n')));

  // The file keeps its own path: both backups go to the same one.
  ASSERT_EQ(Run({"--port", simulator_->devicePath(), "backup", Path("backup.par")}).exitCode, 0);
  const std::string onPty = ReadWhole(Path("backup.par"));
  std::filesystem::remove(Path("backup.par"));
  const ChildResult backup = Run({"--port", Link(), "backup", Path("backup.par")});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_FALSE(onPty.empty());
  EXPECT_EQ(ReadWhole(Path("backup.par")), onPty);
}

// Every status flag set puts a 0xFF into the answer's data, which telnet doubles on the way.
TEST_F(Ser2netTest, AStatusWith0xFfInItsDataArrivesIntact) {
  simulator_->device().setStatusFlags(0xFF);
  const std::vector<std::uint8_t> image = simulator_->device().statusImage();
  ASSERT_NE(std::find(image.begin(), image.end(), 0xFF), image.end());
  const ChildResult served = Run({"--port", Link(), "status", "--json"});
  ASSERT_EQ(served.exitCode, 0) << served.err;
  const nlohmann::json status = nlohmann::json::parse(served.out);
  ASSERT_GE(status["status"].size(), 9U);
  EXPECT_EQ(status["status"][0]["name"], "СТАТУС Контроллера:");
  // The restart flag is the controller's own: the first read after a restart clears it.
  for (int bit = 0; bit < 7; ++bit) EXPECT_EQ(status["status"][bit + 1]["value"], 1) << bit;
}

// The same file restored into a controller through the server and into one on its own
// pseudo-terminal: the same report, and the same blocks in both.
TEST_F(Ser2netTest, RestoreThroughTheDeviceServerMatchesRestoreOnThePseudoTerminal) {
  const auto source = StartDirect();
  // The lossTime, the quartz frequency's low byte (0xFF, which telnet doubles on the way to the
  // controller) and the stop time's high byte.
  for (const auto& [block, offset, value] : {std::tuple{sim::Block::Settings, 1, 42},
                                             std::tuple{sim::Block::Calibration, 99, 0xFF},
                                             std::tuple{sim::Block::Regulation, 42, 0x33}}) {
    std::vector<std::uint8_t> image = source->device().block(block);
    image.at(offset) = static_cast<std::uint8_t>(value);
    ASSERT_TRUE(source->device().setBlock(block, image));
  }
  ASSERT_EQ(Run({"--port", source->devicePath(), "backup", Path("copy.sav")}).exitCode, 0);

  const auto direct = StartDirect();
  const ChildResult onPty = Run({"--port", direct->devicePath(), "restore", Path("copy.sav")});
  ASSERT_EQ(onPty.exitCode, 0) << onPty.err;
  const ChildResult served = Run({"--port", Link(), "restore", Path("copy.sav")});
  ASSERT_EQ(served.exitCode, 0) << served.err;
  EXPECT_EQ(served.out, onPty.out);
  for (const sim::Block block : {sim::Block::Settings, sim::Block::Calibration, sim::Block::Regulation}) {
    EXPECT_EQ(simulator_->device().block(block), direct->device().block(block));
    EXPECT_EQ(simulator_->device().block(block), source->device().block(block));
  }
}

// A firmware load through the server and one on a pseudo-terminal: the same report and the same
// flash. Its pages are full of 0xFF (the unused bytes of each page), in requests and read-backs.
TEST_F(Ser2netTest, FlashThroughTheDeviceServerMatchesFlashOnThePseudoTerminal) {
  std::vector<HexRecord> records = {{0x0000, {}}, {0x0A10, {}}};
  for (int i = 0; i < 600; ++i) records[0].data.push_back(static_cast<std::uint8_t>(0x11 + 7 * i));
  for (int i = 0; i < 100; ++i) records[1].data.push_back(static_cast<std::uint8_t>(0xF0 + i));
  WriteHexFile(Path("firmware.hex"), records);

  const auto direct = StartDirect();
  const ChildResult onPty = Run({"--port", direct->devicePath(), "flash", Path("firmware.hex")});
  ASSERT_EQ(onPty.exitCode, 0) << onPty.err;
  const ChildResult served = Run({"--port", Link(), "flash", Path("firmware.hex")});
  ASSERT_EQ(served.exitCode, 0) << served.err;
  EXPECT_EQ(served.out, onPty.out);
  const std::vector<std::uint8_t> flash = simulator_->device().flash();
  EXPECT_EQ(flash, direct->device().flash());
  EXPECT_TRUE(std::equal(records[0].data.begin(), records[0].data.end(), flash.begin() + 0x7800));
  EXPECT_TRUE(simulator_->device().checksumErased());
}

// The line's speed is looked at while the link holds it: ser2net puts the device's own settings
// back when the connection closes.
TEST_F(Ser2netTest, TheBaudRateAskedForReachesThePseudoTerminal) {
  const std::size_t logged = simulator_->log().size();
  ChildProcess watch(KVNCTL_PATH, {"--port", Link(), "--baud", "9600", "status", "--watch"});
  ASSERT_TRUE(simulator_->log().waitForSize(logged + 3, std::chrono::seconds(30)));
  const int fd = ::open(simulator_->devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios line{};
  ASSERT_EQ(::tcgetattr(fd, &line), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetospeed(&line), B9600);
}

}  // namespace
}  // namespace kvn::test
