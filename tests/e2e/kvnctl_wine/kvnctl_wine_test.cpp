// kvnctl.exe as a Windows user runs it, under wine: its Win32 serial port opens COM7 or COM8,
// which the wine prefix maps to links that the simulators started here point at their
// pseudo-terminals. scripts/test-windows prepares the prefix and a persistent wineserver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "ser2net_server.h"
#include "sim/simulator.h"
#include "tests/support/hex_file.h"
#include "tests/support/refusing_port.h"

namespace kvn::test {
namespace {

using sim::Block;
using sim::FaultKind;
using sim::FaultRule;

constexpr int kFlashBase = 0x7800;

std::string Required(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

class KvnctlWineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(wine_.empty()) << "WINE must name the wine program (run scripts/test-windows)";
    ASSERT_FALSE(kvnctl_.empty()) << "KVNCTL_EXE must name kvnctl.exe";
    ASSERT_FALSE(links_.empty()) << "KVN_WINE_LINKS must name the folder of the COM links";
    folder_ = std::filesystem::temp_directory_path() /
              ("kvnctl-wine-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A simulator behind "COM<number>" of the wine prefix.
  std::unique_ptr<sim::Simulator> StartOn(int number, sim::SimOptions options = {}) {
    options.linkPath = links_ + "/com" + std::to_string(number);
    auto simulator = std::make_unique<sim::Simulator>(options);
    std::string error;
    EXPECT_TRUE(simulator->start(&error)) << error;
    return simulator;
  }

  ChildResult Run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), kvnctl_);
    ChildProcess child(wine_, arguments);
    EXPECT_TRUE(child.started());
    return child.Wait();
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  const std::string wine_ = Required("WINE");
  const std::string kvnctl_ = Required("KVNCTL_EXE");
  const std::string links_ = Required("KVN_WINE_LINKS");
  std::filesystem::path folder_;
};

TEST_F(KvnctlWineTest, StatusJsonShowsTheControllersAlarm) {
  const auto simulator = StartOn(7);
  simulator->device().raiseAlarm(0x22);
  const ChildResult result = Run({"--port", "COM7", "status", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const nlohmann::json status = nlohmann::json::parse(result.out);
  EXPECT_EQ(status.at("address"), 0x70);
  // The Russian text passes through the Windows program's output as UTF-8.
  EXPECT_EQ(status.at("alarm"),
            (nlohmann::json{{"active", true}, {"code", 0x22}, {"text", "Ошибка датчика канал №3."}}));
}

TEST_F(KvnctlWineTest, BackupThenRestoreCopiesTheBlocksToAnotherController) {
  const auto source = StartOn(7);
  const auto target = StartOn(8);
  std::vector<std::uint8_t> settings = source->device().block(Block::Settings);
  settings.at(1) = 42;  // lossTime
  ASSERT_TRUE(source->device().setBlock(Block::Settings, settings));
  ASSERT_NE(target->device().block(Block::Settings), settings);

  const std::string file = Path("copy.sav");
  const ChildResult backup = Run({"--port", "COM7", "backup", file});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_EQ(std::filesystem::file_size(file), 452U);
  const ChildResult restore = Run({"--port", "COM8", "restore", file});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_EQ(target->device().block(Block::Settings), settings);
  EXPECT_EQ(target->device().block(Block::Calibration), source->device().block(Block::Calibration));
  EXPECT_EQ(target->device().block(Block::Regulation), source->device().block(Block::Regulation));
}

// Without Qt the Windows kvnctl writes the report's text forms, and refuses a PDF before it reads.
TEST_F(KvnctlWineTest, ReportIsWrittenAsJsonAndAPdfIsRefusedPlainly) {
  const auto simulator = StartOn(7);
  const std::string json = Path("station.json");
  const ChildResult written = Run({"--port", "COM7", "report", json, "--note", "Насосная №3"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  std::ifstream file(json);
  const nlohmann::json report = nlohmann::json::parse(file);
  EXPECT_TRUE(report.at("notRead").empty());
  EXPECT_EQ(report.at("identity"), "KVN5412-27ds, ПО 1.03, серийный № 15.07.001, адрес 0x70");
  EXPECT_EQ(report.at("header").back().at("value"), "Насосная №3");

  const std::size_t before = simulator->log().size();
  const ChildResult pdf = Run({"--port", "COM7", "report", Path("station.pdf")});
  EXPECT_EQ(pdf.exitCode, 2) << pdf.err;
  EXPECT_NE(pdf.err.find("built without Qt, which draws the PDF"), std::string::npos) << pdf.err;
  EXPECT_EQ(simulator->log().size(), before);
  EXPECT_FALSE(std::filesystem::exists(Path("station.pdf")));
}

TEST_F(KvnctlWineTest, FlashWritesReadsBackAndErasesTheChecksum) {
  const auto simulator = StartOn(7);
  HexRecord record{0x0200, {}};
  for (int i = 0; i < 512; ++i) record.data.push_back(static_cast<std::uint8_t>(0x21 + 7 * i));
  const std::string file = Path("firmware.hex");
  WriteHexFile(file, {record});

  const ChildResult result = Run({"--port", "COM7", "flash", file});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::uint8_t> flash = simulator->device().flash();
  EXPECT_TRUE(std::equal(record.data.begin(), record.data.end(), flash.begin() + kFlashBase + 0x0200));
  // The erase is followed by a read of the new version; the device acts on the erase a moment
  // after it goes out.
  EXPECT_TRUE(simulator->log().waitUntil(
      [](const auto& entries) {
        return std::any_of(entries.begin(), entries.end(),
                           [](const auto& entry) { return entry.command == "flash-erase"; });
      },
      std::chrono::seconds(5)));
  EXPECT_TRUE(simulator->device().checksumErased());
  EXPECT_NE(result.out.find("1 page written and verified"), std::string::npos) << result.out;
}

TEST_F(KvnctlWineTest, SilentControllerExitsThree) {
  sim::SimOptions options;
  options.faults.push_back(FaultRule{FaultKind::Silence});
  const auto simulator = StartOn(7, options);
  const ChildResult result = Run({"--port", "COM7", "status"});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.err.find("CMD_ReadStatus: no answer"), std::string::npos) << result.err;
}

TEST_F(KvnctlWineTest, MissingPortExitsThreeAndSaysSo) {
  const ChildResult result = Run({"--port", "COM9", "status"});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.err, "kvnctl: port COM9 does not exist\r\n");  // a Windows text line
}

// The same controller behind a serial device server: kvnctl.exe's Winsock link to a simulator
// listening on the loopback.
TEST_F(KvnctlWineTest, TcpLinkBacksUpAndRestoresLikeTheSerialLine) {
  sim::SimOptions options;
  options.tcpListen = "127.0.0.1:0";
  sim::Simulator source(options);
  sim::Simulator target(options);
  std::string error;
  ASSERT_TRUE(source.start(&error)) << error;
  ASSERT_TRUE(target.start(&error)) << error;
  source.device().raiseAlarm(0x22);
  std::vector<std::uint8_t> settings = source.device().block(Block::Settings);
  settings.at(1) = 42;  // lossTime
  ASSERT_TRUE(source.device().setBlock(Block::Settings, settings));
  ASSERT_NE(target.device().block(Block::Settings), settings);

  const ChildResult status = Run({"--port", source.devicePath(), "status", "--json"});
  ASSERT_EQ(status.exitCode, 0) << status.err;
  EXPECT_EQ(nlohmann::json::parse(status.out).at("alarm").at("code"), 0x22);
  const std::string file = Path("copy.sav");
  const ChildResult backup = Run({"--port", source.devicePath(), "backup", file});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  const ChildResult restore = Run({"--port", target.devicePath(), "restore", file});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_EQ(target.device().block(Block::Settings), settings);
  EXPECT_EQ(target.device().block(Block::Calibration), source.device().block(Block::Calibration));
  EXPECT_EQ(target.device().block(Block::Regulation), source.device().block(Block::Regulation));
}

// kvnctl.exe's Winsock link in COM port control mode, through ser2net to a simulator's
// pseudo-terminal: a status whose data holds 0xFF bytes, a backup that restores over COM7 to the
// same blocks, and the baud rate asked for set on the line by the server.
TEST_F(KvnctlWineTest, ComPortControlThroughSer2net) {
  if (!Ser2netServer::Installed()) GTEST_SKIP() << "ser2net is not installed (scripts/install-deps installs it)";
  const auto direct = StartOn(7);
  auto served = std::make_unique<sim::Simulator>();
  std::string error;
  ASSERT_TRUE(served->start(&error)) << error;
  const Ser2netServer server(served->devicePath(), folder_.string());
  ASSERT_TRUE(server.listening());

  served->device().setStatusFlags(0xFF);
  const ChildResult status = Run({"--port", server.link(), "status", "--json"});
  ASSERT_EQ(status.exitCode, 0) << status.err;
  const nlohmann::json flags = nlohmann::json::parse(status.out).at("status");
  ASSERT_GE(flags.size(), 8U);
  for (int bit = 0; bit < 7; ++bit) EXPECT_EQ(flags[bit + 1]["value"], 1) << bit;

  // A backup through the server, restored into the controller on COM7, makes its blocks equal;
  // one of them holds a 0xFF, which telnet doubles.
  std::vector<std::uint8_t> calibration = served->device().block(Block::Calibration);
  calibration.at(99) = 0xFF;  // the quartz frequency's low byte
  ASSERT_TRUE(served->device().setBlock(Block::Calibration, calibration));
  ASSERT_NE(direct->device().block(Block::Calibration), calibration);
  const ChildResult backup = Run({"--port", server.link(), "backup", Path("served.sav")});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  const ChildResult restore = Run({"--port", "COM7", "restore", Path("served.sav")});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  for (const Block block : {Block::Settings, Block::Calibration, Block::Regulation}) {
    EXPECT_EQ(direct->device().block(block), served->device().block(block));
  }

  // The line's speed is looked at while the link holds it: ser2net puts the device's own settings
  // back when the connection closes.
  const std::size_t logged = served->log().size();
  ChildProcess watch(wine_, {kvnctl_, "--port", server.link(), "--baud", "9600", "status", "--watch"});
  ASSERT_TRUE(served->log().waitForSize(logged + 3, std::chrono::seconds(30)));
  const int fd = ::open(served->devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios line{};
  ASSERT_EQ(::tcgetattr(fd, &line), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetospeed(&line), B9600);
}

TEST_F(KvnctlWineTest, RefusedTcpLinkExitsThreeAndSaysSo) {
  const RefusingPort refusing;
  ASSERT_TRUE(refusing.bound());
  const ChildResult result = Run({"--port", refusing.name(), "status"});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.err, "kvnctl: connection to port " + refusing.name() +
                            " refused: nothing listens on that TCP port\r\n");
}

}  // namespace
}  // namespace kvn::test
