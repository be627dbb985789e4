// kvnctl as a user runs it: a child process on the pseudo-terminal of a simulator that the test
// starts in-process, so the test can set the controller up and look at it afterwards.
#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "desktop_locale.h"
#include "sim/simulator.h"
#include "tests/support/hex_file.h"
#include "tests/support/refusing_port.h"

namespace kvn::test {
namespace {

using Json = nlohmann::json;
using sim::Block;
using sim::FaultKind;
using sim::FaultRule;
using std::chrono::milliseconds;

// Parameter blocks as the controller keeps them: the used bytes, without the spare register that
// the tool writes as zeros.
struct BlockSize {
  // The block as the simulator names it.
  Block block;
  // The count of leading bytes to compare. The bytes after it are the spare register.
  std::size_t used;
};
// 24 + 100 + 52 = 176 bytes of blocks, which with the 276-byte connection record makes the
// 452-byte parameter file.
constexpr BlockSize kParameterBlocks[] = {
    {Block::Settings, 24}, {Block::Calibration, 100}, {Block::Regulation, 52}};

// Image page p sits at flash 0x7800 + 512 × p. Page 1, for example, is at 0x7A00, as the read-back
// fault message shows.
constexpr int kFlashBase = 0x7800;
// 58 × 512 = 29696 = 0x7400 bytes, so image offsets 0x0000 to 0x73FF.
constexpr int kFlashPages = 58;  // image offsets 0x0000..0x73FF are loaded
constexpr int kFlashLoadableEnd = kFlashPages * 512;
constexpr milliseconds kLogWait{30000};  // generous: the machine may be loaded

// The block is cut to its used bytes so that the spare register never takes part in a comparison.
std::vector<std::uint8_t> UsedBytes(sim::Simulator& simulator, const BlockSize& block) {
  std::vector<std::uint8_t> image = simulator.device().block(block.block);
  image.resize(block.used);
  return image;
}

// Counts entries whatever their outcome. LogHas below counts only answered ones.
std::size_t CountLogged(const std::vector<sim::LoggedRequest>& log, std::string_view command) {
  return static_cast<std::size_t>(std::count_if(
      log.begin(), log.end(), [command](const sim::LoggedRequest& entry) { return entry.command == command; }));
}

bool LogHas(const std::vector<sim::LoggedRequest>& log, std::string_view command) {
  return std::any_of(log.begin(), log.end(), [command](const sim::LoggedRequest& entry) {
    return entry.command == command && entry.outcome == sim::Outcome::Answered;
  });
}

// If there is no newline, find gives npos and substr returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Holds only the temporary folder. Each test starts as many simulators as it needs with
// StartSimulator.
class KvnctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvnctl-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<sim::Simulator> StartSimulator(sim::SimOptions options = {}) {
    auto simulator = std::make_unique<sim::Simulator>(options);
    std::string error;
    // An EXPECT here, so a simulator that fails to start is still returned and the test goes on.
    EXPECT_TRUE(simulator->start(&error)) << error;
    return simulator;
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // kvnctl with --port on the simulator's line before the given arguments.
  static std::vector<std::string> On(const sim::Simulator& simulator, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--port", simulator.devicePath()});
    return arguments;
  }

  // Adds no --port, so the caller chooses the port, as the usage and missing-port tests do.
  static ChildResult Run(const std::vector<std::string>& arguments) {
    ChildProcess child(KVNCTL_PATH, arguments);
    EXPECT_TRUE(child.started());
    return child.Wait();
  }

  std::string folder_;
};

// Changes a byte of a block inside the controller, so that a copy made later must carry it.
void ChangeBlock(sim::Simulator& simulator, Block block, std::size_t offset, std::uint8_t value) {
  std::vector<std::uint8_t> image = simulator.device().block(block);
  image.at(offset) = value;
  ASSERT_TRUE(simulator.device().setBlock(block, image));
}

TEST_F(KvnctlTest, BackupThenRestoreCopiesTheBlocksToAnotherController) {
  const auto source = StartSimulator();
  const auto target = StartSimulator();
  // One change in each block, so that all three differ before the copy.
  ChangeBlock(*source, Block::Settings, 1, 42);       // lossTime
  ChangeBlock(*source, Block::Calibration, 99, 7);    // quartz frequency, low byte
  ChangeBlock(*source, Block::Regulation, 42, 0x33);  // stop time, high byte
  for (const BlockSize& block : kParameterBlocks) {
    // Without this precondition, matching blocks afterwards would prove nothing about the restore.
    ASSERT_NE(UsedBytes(*source, block), UsedBytes(*target, block)) << "the blocks must differ to begin with";
  }

  const std::string file = Path("copy.sav");
  const ChildResult backup = Run(On(*source, {"backup", file}));
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_EQ(std::filesystem::file_size(file), 452U);

  const ChildResult restore = Run(On(*target, {"restore", file}));
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  for (const BlockSize& block : kParameterBlocks) {
    EXPECT_EQ(UsedBytes(*target, block), UsedBytes(*source, block));
  }
  // The last block sent was answered, so the restore ran to its end.
  EXPECT_TRUE(LogHas(target->log().entries(), "write-regulation"));
}

TEST_F(KvnctlTest, RestoreReportsTheBlockThatReadsBackDifferently) {
  const auto source = StartSimulator();
  const std::string file = Path("source.sav");
  ASSERT_EQ(Run(On(*source, {"backup", file})).exitCode, 0);

  // The controller changes its settings right after it has taken them. The settings were read
  // before the write; the first read-back goes unanswered, which gives the test ample time for the
  // change.
  const auto target = StartSimulator();
  // Started directly rather than through Run, so the test can change the controller while kvnctl
  // is still running.
  ChildProcess restore(KVNCTL_PATH, On(*target, {"restore", file}));
  // The settings are written by now. The change below must come after the write and before the
  // read-back.
  ASSERT_TRUE(
      target->log().waitUntil([](const auto& log) { return LogHas(log, "write-settings"); }, kLogWait));
  target->faults().add(FaultRule{FaultKind::Silence, "read-settings", 1.0, 1});
  const std::vector<std::uint8_t> written = target->device().block(Block::Settings);
  // XOR with 0xFF flips every bit, so byte 1 surely differs from what was written, for example 42
  // becomes 213.
  ChangeBlock(*target, Block::Settings, 1, static_cast<std::uint8_t>(written[1] ^ 0xFF));

  const ChildResult result = restore.Wait();
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("verify failed: settings:"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("at byte 1"), std::string::npos) << result.err;
  // Only the block that was changed is named. Calibration and regulation read back as written.
  EXPECT_EQ(result.err.find("calibration:"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("regulation:"), std::string::npos) << result.err;
}

// Matches any write command whatever its outcome, so even an unanswered write attempt counts.
bool AnyWrite(const std::vector<sim::LoggedRequest>& log) {
  return std::any_of(log.begin(), log.end(),
                     [](const sim::LoggedRequest& entry) { return entry.command.starts_with("write-"); });
}

// 452 bytes nobody made: the floats and role codes the pages cannot set give the file away.
TEST_F(KvnctlTest, RestoreRefusesARandomFileWithItsFieldsUnlessForced) {
  // The fixed seed 7 gives the same 452 bytes on every run.
  std::mt19937 random(7);
  std::vector<char> bytes(452);
  for (char& byte : bytes) byte = static_cast<char>(random());
  const std::string file = Path("random.sav");
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  const auto simulator = StartSimulator();
  const ChildResult refused = Run(On(*simulator, {"restore", file}));
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  // rfind with position 0 is a starts-with test on the first line.
  EXPECT_EQ(FirstLine(refused.err).rfind("kvnctl: " + file + " is not a plausible parameter set: ", 0), 0U)
      << refused.err;
  EXPECT_NE(FirstLine(refused.err).find("nothing written (--force writes it)"), std::string::npos);
  EXPECT_NE(refused.err.find("\n  regulation.inputRoles[0]: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("\n  calibration.channels[0]."), std::string::npos) << refused.err;
  // The refusal comes before any write request reaches the line.
  EXPECT_FALSE(AnyWrite(simulator->log().entries()));

  const ChildResult forced = Run(On(*simulator, {"restore", file, "--force"}));
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  // --force writes the file but still prints the warning, now on a run that exits 0.
  EXPECT_NE(forced.err.find("kvnctl: warning: " + file + " is not a plausible parameter set"), std::string::npos)
      << forced.err;
  EXPECT_TRUE(LogHas(simulator->log().entries(), "write-regulation"));
}

// The calibration write is refused: settings are on the controller, regulation never went out.
TEST_F(KvnctlTest, RestoreFailingMidwaySaysWhichBlocksTheControllerHolds) {
  const auto source = StartSimulator();
  const std::string file = Path("source.sav");
  ASSERT_EQ(Run(On(*source, {"backup", file})).exitCode, 0);

  const auto target = StartSimulator();
  // Only the calibration write gets an exception answer. Settings, sent before it, are taken, and
  // regulation comes after it.
  target->faults().add(FaultRule{FaultKind::Exception, "write-calibration"});
  const ChildResult result = Run(On(*target, {"restore", file}));
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("CMD_WriteCalibrate: exception 4 (server device failure)"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("; the controller holds settings from the file; the write of calibration failed "
                            "(the controller may or may not have taken it); regulation not written"),
            std::string::npos)
      << result.err;
  // kvnctl stops at the first failed block, so regulation is never sent.
  EXPECT_FALSE(LogHas(target->log().entries(), "write-regulation"));
}

// Each kind of spoiled answer is named, with the link it happened on.
TEST_F(KvnctlTest, ALinkFailureNamesItsKindPortAddressAndBaudRate) {
  // Each fault kind with the message kvnctl gives for it when reading status.
  const std::pair<FaultKind, std::string> cases[] = {
      {FaultKind::Silence, "CMD_ReadStatus: no answer"},
      {FaultKind::BadCrc, "CMD_ReadStatus: CRC error (121 bytes received)"},
      {FaultKind::OtherAddress, "CMD_ReadStatus: answer from another address, 0x71"},
      {FaultKind::Exception, "CMD_ReadStatus: exception 4 (server device failure)"},
      {FaultKind::Truncated, "CMD_ReadStatus: short answer (60 bytes received)"},
      {FaultKind::Garbage, "CMD_ReadStatus: garbage on the line (121 bytes received)"},
      {FaultKind::Echo, "CMD_ReadStatus: echo of the request (121 bytes received)"},
  };
  // All at once: each run waits for three failed exchanges.
  std::vector<std::unique_ptr<sim::Simulator>> simulators;
  // One simulator and one child per case, all started before any is waited for, so the waits
  // overlap.
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (const auto& [kind, text] : cases) {
    sim::SimOptions options;
    options.faults.push_back(FaultRule{kind});
    simulators.push_back(StartSimulator(options));
    runs.push_back(std::make_unique<ChildProcess>(KVNCTL_PATH, On(*simulators.back(), {"--baud", "19200", "status"})));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ChildResult result = runs[i]->Wait();
    SCOPED_TRACE(cases[i].second);
    // Silence exits 3, like the other no-answer tests. Every other spoiled answer exits 1.
    EXPECT_EQ(result.exitCode, cases[i].first == FaultKind::Silence ? 3 : 1) << result.err;
    // Each message ends with the link it happened on: port, address and the baud rate given on the
    // command line.
    EXPECT_NE(result.err.find(cases[i].second + " (port " + simulators[i]->devicePath() + ", address 0x70, 19200 baud)"),
              std::string::npos)
        << result.err;
  }
}

// A HEX file's records and the image they make over a background of 0xFF.
struct TestImage {
  std::vector<HexRecord> records;
  // 64 KiB of 0xFF, the value that flash bytes no record sets should hold after a load.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x10000, 0xFF);

  void Add(std::uint16_t address, std::size_t length, std::uint8_t seed) {
    HexRecord record{address, {}};
    // The data is seed + 7 × i truncated to a byte, for example seed 0x11 gives 0x11, 0x18, 0x1F.
    for (std::size_t i = 0; i < length; ++i) record.data.push_back(static_cast<std::uint8_t>(seed + 7 * i));
    std::copy(record.data.begin(), record.data.end(), bytes.begin() + address);
    records.push_back(record);
  }
  // Compares image page p with flash at kFlashBase + 512 × p. Page 5 is image 0x0A00 to 0x0BFF
  // against flash 0x8200.
  bool PageEqualsFlash(int page, const std::vector<std::uint8_t>& flash) const {
    const auto first = bytes.begin() + 512 * page;
    return std::equal(first, first + 512, flash.begin() + kFlashBase + 512 * page);
  }
};

std::size_t CountRequests(const sim::Simulator& simulator, std::string_view command) {
  const auto log = simulator.log().entries();
  return static_cast<std::size_t>(
      std::count_if(log.begin(), log.end(),
                    [command](const sim::LoggedRequest& entry) { return entry.command == command; }));
}

TEST_F(KvnctlTest, FlashWritesEveryDataPageReadsItBackAndErasesTheChecksum) {
  const auto simulator = StartSimulator();
  TestImage image;
  // 1024 bytes from 0x0000 fill pages 0 and 1.
  image.Add(0x0000, 1024, 0x11);  // pages 0 and 1
  // 0x0A10 / 0x200 = 5, so these 100 bytes fall in page 5. Pages 2 to 4 hold no data and are not
  // sent.
  image.Add(0x0A10, 100, 0x5A);   // part of page 5: the rest of the page goes out as 0xFF
  const std::string file = Path("firmware.hex");
  WriteHexFile(file, image.records);

  const ChildResult result = Run(On(*simulator, {"flash", file}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::uint8_t> flash = simulator->device().flash();
  for (const int page : {0, 1, 5}) EXPECT_TRUE(image.PageEqualsFlash(page, flash)) << "page " << page;
  EXPECT_EQ(CountRequests(*simulator, "flash-page"), 3U);
  // 12 read requests for the 3 pages written, 4 for each.
  EXPECT_EQ(CountRequests(*simulator, "flash-read"), 12U);
  // kvnctl waits for the version read after the erase: the device has acted on the erase by then.
  EXPECT_TRUE(simulator->device().checksumErased());
  const auto log = simulator->log().entries();
  const auto erase = std::find_if(log.begin(), log.end(), [](const auto& e) { return e.command == "flash-erase"; });
  ASSERT_NE(erase, log.end());
  // A version read must follow the erase in the log.
  EXPECT_NE(std::find_if(erase, log.end(), [](const auto& e) { return e.command == "read-version"; }), log.end());
  // The version is read before the load and again after it.
  EXPECT_EQ(result.out,
            "flash: 3 pages written and verified, checksum erase sent\nflash: Версия программы: 1.03 → 1.03\n");
  // Progress lines on stderr (not a terminal): each phase goes up from 0 %, never back.
  std::istringstream lines(result.err);
  std::vector<std::string> reading;
  int last = -1;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("flash: Чтение.... ")) continue;
    reading.push_back(line);
    // stoi reads the leading digits and stops at the percent sign.
    const int percent = std::stoi(line.substr(std::string("flash: Чтение.... ").size()));
    // Each percentage is at least the one before it, so the reading phase never goes back.
    EXPECT_GE(percent, last) << result.err;
    last = percent;
  }
  ASSERT_FALSE(reading.empty()) << result.err;
  EXPECT_EQ(reading.front(), "flash: Чтение.... 0%");
}

TEST_F(KvnctlTest, FlashSaysWhichBytesOfTheFileItLeftOutAndWhereAFileIsWrong) {
  const auto simulator = StartSimulator();
  TestImage image;
  image.Add(0x0000, 16, 0x11);
  // 0xF000 lies past 0x73FF, so this page is read from the file, reported as left out, and not
  // sent.
  image.Add(0xF000, 0x200, 0x22);  // a parameter area: read, never sent
  const std::string file = Path("firmware.hex");
  WriteHexFile(file, image.records);

  const ChildResult result = Run(On(*simulator, {"flash", file}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "flash: 1 page written and verified (512 bytes at 0xF000–0xF1FF not loaded: only 0x0000–0x73FF "
            "is), checksum erase sent\nflash: Версия программы: 1.03 → 1.03\n");
  // Only the page at 0x0000 goes out.
  EXPECT_EQ(CountRequests(*simulator, "flash-page"), 1U);

  std::ofstream(Path("wrong.hex")) << ":020000040000FA\n:0100000011EE\n:0100010011EE\n:00000001FF\n";
  const ChildResult rejected = Run(On(*simulator, {"flash", Path("wrong.hex")}));
  EXPECT_EQ(rejected.exitCode, 2);
  EXPECT_EQ(rejected.err, "kvnctl: " + Path("wrong.hex") +
                              ": Формат выбранного файла неподходит для загрузки!\n"
                              "Строка 3: неверная контрольная сумма.\n");
}

TEST_F(KvnctlTest, FlashReadBackFaultExitsOneAndKeepsTheChecksum) {
  const auto simulator = StartSimulator();
  // Every flash-read answer has a bad CRC, so the first read-back fails after the page write.
  simulator->faults().add(FaultRule{FaultKind::BadCrc, "flash-read"});
  TestImage image;
  // 0x0200 is image page 1, which lies at flash 0x7800 + 512 = 0x7A00, the address in the expected
  // message.
  image.Add(0x0200, 512, 0x21);
  const std::string file = Path("firmware.hex");
  WriteHexFile(file, image.records);

  const ChildResult result = Run(On(*simulator, {"flash", file}));
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("CMD_ReadBlock: CRC error"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("page 1 (flash 0x7A00), block 0"), std::string::npos) << result.err;
  // A load that fails in read-back never sends the checksum erase.
  EXPECT_FALSE(simulator->device().checksumErased());
}

TEST_F(KvnctlTest, AFullImageLoadsOverALineThatSpoilsTwoPercentOfTheAnswers) {
  const auto simulator = StartSimulator();
  // Two percent of the answers to any command get a bad CRC.
  simulator->faults().add(FaultRule{FaultKind::BadCrc, std::string(sim::kAnyCommand), 0.02});
  TestImage image;
  // 29696 bytes fill all 58 loadable pages.
  image.Add(0x0000, kFlashLoadableEnd, 0x61);
  const std::string file = Path("firmware.hex");
  WriteHexFile(file, image.records);

  const ChildResult result = Run(On(*simulator, {"flash", file}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("flash: 58 pages written and verified (")) << result.out;
  // The summary must mention retries. A run in which the line spoiled no answer fails this check.
  EXPECT_NE(result.out.find(" retr"), std::string::npos) << "the line spoiled nothing: " << result.out;
  const std::vector<std::uint8_t> flash = simulator->device().flash();
  for (int page = 0; page < kFlashPages; ++page) EXPECT_TRUE(image.PageEqualsFlash(page, flash)) << "page " << page;
}

// At 20 % a load may fail; its message names the page, and --from-page goes on from there.
TEST_F(KvnctlTest, AFailedFlashGoesOnFromThePageItNames) {
  const auto simulator = StartSimulator();
  // Twenty percent bad CRCs plus five percent silence make a failed run likely, so the --from-page
  // path is exercised.
  simulator->faults().add(FaultRule{FaultKind::BadCrc, std::string(sim::kAnyCommand), 0.2});
  simulator->faults().add(FaultRule{FaultKind::Silence, std::string(sim::kAnyCommand), 0.05});
  TestImage image;
  image.Add(0x0000, 6 * 512, 0x71);
  const std::string file = Path("firmware.hex");
  WriteHexFile(file, image.records);

  ChildResult result = Run(On(*simulator, {"flash", file}));
  // Up to 10 more runs. Each failed run's stderr must name the page to resume from, and the
  // checksum must still be in place.
  for (int runs = 0; result.exitCode != 0 && runs < 10; ++runs) {
    const std::string marker = "--from-page ";
    const std::size_t at = result.err.rfind(marker);
    ASSERT_NE(at, std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Контрольная сумма не стёрта"), std::string::npos) << result.err;
    EXPECT_FALSE(simulator->device().checksumErased());
    // The page number runs from after the marker up to the next newline.
    const std::string page = result.err.substr(at + marker.size(), result.err.find('\n', at) - at - marker.size());
    result = Run(On(*simulator, {"flash", "--from-page", page, file}));
  }
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::uint8_t> flash = simulator->device().flash();
  for (int page = 0; page < 6; ++page) EXPECT_TRUE(image.PageEqualsFlash(page, flash)) << "page " << page;
}

TEST_F(KvnctlTest, CtrlCStopsTheFlashAfterTheCommandInProgress) {
  const auto simulator = StartSimulator();
  TestImage image;
  image.Add(0x0000, 16 * 512, 0x33);
  const std::string file = Path("firmware.hex");
  WriteHexFile(file, image.records);

  ChildProcess flash(KVNCTL_PATH, On(*simulator, {"flash", file}));
  // Waits until a flash-block request has been answered, so the load is under way when the signal
  // arrives.
  ASSERT_TRUE(
      simulator->log().waitUntil([](const auto& log) { return LogHas(log, "flash-block"); }, kLogWait));
  flash.Signal(SIGINT);
  const ChildResult result = flash.Wait();
  // 130 is 128 plus SIGINT's number 2, the usual exit code for a run ended by Ctrl+C.
  EXPECT_EQ(result.exitCode, 130) << result.err;
  EXPECT_NE(result.err.find("flash stopped by Ctrl+C: phase"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Контрольная сумма не стёрта, контроллер сохраняет прежнюю программу."), std::string::npos)
      << result.err;
  // Fewer than all 16 pages went out, so the load stopped early.
  EXPECT_LT(CountRequests(*simulator, "flash-page"), 16U);
  EXPECT_FALSE(simulator->device().checksumErased());
}

TEST_F(KvnctlTest, UsageAndFileErrorsExitTwoWithOneLine) {
  // Nine bytes, which the expected message reports against the 452 a parameter file has.
  std::ofstream(Path("short.sav")) << "too short";
  std::ofstream(Path("bad.hex")) << ":10000000GG\n:00000001FF\n";
  // An end-of-file record alone, which leaves no data to load.
  std::ofstream(Path("empty.hex")) << ":00000001FF\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    bool usage;  // a usage error points to the help
  };
  const Case cases[] = {
      {{}, "no command given", true},
      {{"frobnicate"}, "unknown command frobnicate", true},
      {{"--baud", "4800", "status"}, "--baud must be 9600 or 19200", true},
      {{"--address", "7G", "status"}, "hexadecimal address", true},
      {{"--address", "0", "status"}, "--address 0 is the broadcast address", true},
      {{"--address", "170", "status"}, "--address 170 is above F7", true},
      {{"--timeout", "-1", "status"}, "--timeout needs a number", true},
      {{"status", "--from", "70"}, "status does not take --from", true},
      {{"read", "everything"}, "read takes settings, calibration, regulation or version", true},
      {{"backup"}, "backup takes one argument", true},
      {{"restore", Path("missing.sav")}, "cannot read", false},
      {{"restore", Path("short.sav")}, "short.sav has 9 bytes, a parameter file has 452", false},
      {{"flash", Path("missing.hex")}, "cannot read", false},
      {{"flash", Path("bad.hex")}, "Формат выбранного файла неподходит для загрузки!", false},
      {{"flash", Path("empty.hex")}, "Нет данных для загрузки!", false},
  };
  for (const Case& c : cases) {
    // The port does not exist. These cases expect exit 2, not the 3 a missing port gives, so each
    // error has to be found before the port is opened.
    std::vector<std::string> arguments{"--port", Path("no-port")};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ChildResult result = Run(arguments);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(FirstLine(result.err).rfind("kvnctl: ", 0), 0U) << result.err;
    EXPECT_NE(FirstLine(result.err).find(c.message), std::string::npos) << result.err;
    if (c.usage) {
      // A usage error is exactly one line that ends by pointing to the help.
      EXPECT_EQ(result.err, FirstLine(result.err) + "\n") << "one line";
      EXPECT_TRUE(FirstLine(result.err).ends_with(" (see kvnctl --help)")) << result.err;
    }
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  // A failed restore must not leave behind the file it could not read.
  EXPECT_FALSE(std::filesystem::exists(Path("missing.sav"))) << "restore must never create its file";
}

TEST_F(KvnctlTest, BackupThatCannotBeSavedSaysWhy) {
  const auto simulator = StartSimulator();
  // The folder absent does not exist, so the backup cannot create its file.
  const std::string file = Path("absent/station.sav");
  const ChildResult result = Run(On(*simulator, {"backup", file}));
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_EQ(result.err.substr(result.err.find("kvnctl: ")),
            "kvnctl: cannot write " + file + ": No such file or directory\n");
}

TEST_F(KvnctlTest, HelpAndVersionGoToStdout) {
  const ChildResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "kvnctl 1.3\n");
  const ChildResult help = Run({"search", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  // A subcommand's help goes to stdout with exit 0.
  EXPECT_NE(help.out.find("--from"), std::string::npos) << help.out;
  EXPECT_TRUE(help.err.empty()) << help.err;
}

TEST_F(KvnctlTest, MissingPortExitsThreeAndSaysSo) {
  const ChildResult result = Run({"--port", Path("ttyNone"), "status"});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.err, "kvnctl: port " + Path("ttyNone") + " does not exist\n");
}

TEST_F(KvnctlTest, SilentControllerExitsThree) {
  sim::SimOptions options;
  options.faults.push_back(FaultRule{FaultKind::Silence});
  const auto simulator = StartSimulator(options);
  const ChildResult result = Run(On(*simulator, {"status"}));
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.err.find("CMD_ReadStatus: no answer"), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty());
}

TEST_F(KvnctlTest, StatusJsonHasTheDocumentedKeysAndTheControllersAlarm) {
  const auto simulator = StartSimulator();
  // Alarm code 0x22 must come back with its code and text in the alarm object.
  simulator->device().raiseAlarm(0x22);
  const ChildResult result = Run(On(*simulator, {"status", "--json"}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Json status = Json::parse(result.out);
  for (const char* key : {"address", "version", "alarm", "outputs", "status", "channels", "inputs"}) {
    EXPECT_TRUE(status.contains(key)) << key;
  }
  EXPECT_EQ(status["address"], 0x70);
  EXPECT_EQ(status["version"], "1.03 / 15.07.001.");
  EXPECT_EQ(status["alarm"], (Json{{"active", true}, {"code", 0x22}, {"text", "Ошибка датчика канал №3."}}));
  EXPECT_EQ(status["outputs"].size(), 6U);
  // 31 status rows. Row 0 is a heading with no value, row 2 the alarm bit, row 10 the first
  // output.
  ASSERT_EQ(status["status"].size(), 31U);
  EXPECT_EQ(status["status"][2], (Json{{"cells", {"     1   Авария", "1"}},
                                       {"values", {nullptr, 1}},
                                       {"mark", "error"},
                                       {"bit", 1},
                                       {"name", "Авария"},
                                       {"value", 1}}));
  EXPECT_EQ(status["status"][0]["name"], "СТАТУС Контроллера:");
  EXPECT_FALSE(status["status"][0].contains("value"));
  EXPECT_EQ(status["status"][10]["name"], "Выход №1");
  EXPECT_TRUE(status["status"][10]["value"].is_number());
  ASSERT_EQ(status["channels"].size(), 12U);
  const Json& first = status["channels"][0];
  EXPECT_EQ(first["channel"], 1);
  EXPECT_EQ(first["role"], "Частота ПЧ*");
  // The rounded value must lie within 0.005 of values[1].
  EXPECT_NEAR(first["value"].get<double>(), first["values"][1].get<double>(), 0.005);
  EXPECT_TRUE(first["unit"].is_null());
  EXPECT_EQ(first["mA"], first["values"][4]);
  EXPECT_TRUE(first["mA"].is_number());
  // Channel 7 is an output, shown in mV with no mA value.
  const Json& output = status["channels"][6];
  EXPECT_EQ(output["channel"], 7);
  EXPECT_EQ(output["role"], "Выход 1");
  EXPECT_EQ(output["unit"], "mV");
  EXPECT_TRUE(output["mA"].is_null());
  EXPECT_EQ(status["inputs"].size(), 13U);
  EXPECT_EQ(status["inputs"][0]["cells"].size(), 3U);
}

TEST_F(KvnctlTest, StatusJsonUnderARussianLocaleGivesTheSameNumbers) {
  // The locale is opened only to check that it is installed, then freed at once. The children use
  // it through LANG and LC_ALL.
  const locale_t russian = ::newlocale(LC_ALL_MASK, "ru_RU.UTF-8", nullptr);
  ASSERT_NE(russian, nullptr) << "ru_RU.UTF-8 is not generated: run scripts/install-deps";
  ::freelocale(russian);

  const auto simulator = StartSimulator();
  sim::Device& device = simulator->device();
  std::vector<std::uint8_t> calibration = device.block(Block::Calibration);
  // Channel 1 starts at code 1000 and spans 16000 codes (0x3E80): 0.001 mA a code.
  calibration[0] = 0x03;
  calibration[1] = 0xE8;
  calibration[2] = 0x3E;
  calibration[3] = 0x80;
  ASSERT_TRUE(device.setBlock(Block::Calibration, calibration));
  // Freezing the drift keeps the readings the same in both runs.
  device.freezeDrift(true);
  // The raw code 9003 is 8003 codes above the start, or 8.003 mA at 0.001 mA a code. The expected
  // 12.003 puts the start at 4 mA.
  device.setChannelRaw(0, 1000 + 8003);
  device.setFreqClock(1000000);
  device.setFreqInput(0, 10000, 1);

  // The numbers that stay put while the drive runs: the six channels and the two frequencies.
  Json numbers[2];
  const char* locales[] = {"C", "ru_RU.UTF-8"};
  for (int i = 0; i < 2; ++i) {
    // LANG and LC_ALL hold this locale only during this iteration's run and are restored when the
    // loop body ends.
    const DesktopLocale locale(locales[i]);
    const ChildResult result = Run(On(*simulator, {"status", "--json"}));
    ASSERT_EQ(result.exitCode, 0) << locales[i] << ": " << result.err;
    const Json status = Json::parse(result.out);
    for (int channel = 0; channel < 6; ++channel) {
      const Json& row = status["channels"][channel];
      numbers[i].push_back(Json{{"cells", row["cells"]}, {"values", row["values"]}});
    }
    for (int input : {11, 12}) {
      const Json& row = status["inputs"][input];
      // Inputs 11 and 12 carry the frequencies, and only their third cell and value are compared.
      numbers[i].push_back(Json{{"cells", row["cells"][2]}, {"values", row["values"][2]}});
    }
  }
  EXPECT_EQ(numbers[1][0]["cells"][4], "12.003");
  EXPECT_EQ(numbers[1][0]["values"][4], 12.003);
  // The HEX cell carries the raw code unchanged, 9003.
  EXPECT_EQ(numbers[1][0]["values"][3], 1000 + 8003);  // the HEX cell
  EXPECT_EQ(numbers[1][6]["cells"], "50.000");
  EXPECT_EQ(numbers[1][6]["values"], 50.0);
  // Cells and values must match exactly under both locales, so no comma decimal separator slipped
  // in.
  EXPECT_EQ(numbers[1], numbers[0]);
}

TEST_F(KvnctlTest, StatusTextShowsTheAlarmSetInTheController) {
  const auto simulator = StartSimulator();
  simulator->device().raiseAlarm(0x41);
  const ChildResult result = Run(On(*simulator, {"status"}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("! Неисправность выхода №2."), std::string::npos) << result.out;
}

TEST_F(KvnctlTest, WatchPrintsOneJsonObjectPerStatusRead) {
  const auto simulator = StartSimulator();
  const ChildResult result = Run(On(*simulator, {"status", "--watch", "--json", "--timeout", "1.5"}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::istringstream lines(result.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_TRUE(Json::parse(line).contains("status"));
  EXPECT_GE(count, 2);
}

// getline drops an empty last field, so a trailing comma adds it back. "a,b," gives {"a","b",""},
// and an empty line gives no cells.
std::vector<std::string> SplitCells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream stream(line);
  for (std::string cell; std::getline(stream, cell, ',');) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// A file that does not exist yet reads as empty text, which the wait loop in the pulled-line test
// relies on.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// 17 columns: the time, six channels, six mA values, then inputs, outputs, alarm and vfd_hz.
constexpr const char* kLogHeader =
    "time,ch1,ch2,ch3,ch4,ch5,ch6,ch1_mA,ch2_mA,ch3_mA,ch4_mA,ch5_mA,ch6_mA,inputs,outputs,alarm,vfd_hz";

// Channel 1 starts at code 1000 and spans 16000 codes, and stays at 12.003 mA.
void HoldChannelOneAt12003(sim::Device& device) {
  std::vector<std::uint8_t> calibration = device.block(Block::Calibration);
  calibration[0] = 0x03;
  calibration[1] = 0xE8;
  calibration[2] = 0x3E;
  calibration[3] = 0x80;
  ASSERT_TRUE(device.setBlock(Block::Calibration, calibration));
  device.freezeDrift(true);
  device.setChannelRaw(0, 1000 + 8003);
}

TEST_F(KvnctlTest, LogWritesACsvRowPerStatusReadWithDecimalPointsUnderARussianLocale) {
  const auto simulator = StartSimulator();
  HoldChannelOneAt12003(simulator->device());
  simulator->device().raiseAlarm(0x22);
  const std::string file = Path("log.csv");
  // The locale applies to the kvnctl child started below and ends with the test.
  const DesktopLocale locale("ru_RU.UTF-8");
  // Only status reads made by this run are counted against the rows.
  const std::size_t statusBefore = CountLogged(simulator->log().entries(), "status");
  const ChildResult result = Run(On(*simulator, {"log", file, "--duration", "1.5", "--interval", "100"}));
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const std::vector<std::string> lines = Lines(ReadWhole(file));
  ASSERT_GE(lines.size(), 4U) << ReadWhole(file);
  EXPECT_EQ(lines[0], kLogHeader);
  // Rows come from the status reads after the first full cycle, never more than were read.
  EXPECT_LE(lines.size() - 1, CountLogged(simulator->log().entries(), "status") - statusBefore);
  std::string previousTime;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = SplitCells(lines[i]);
    ASSERT_EQ(cells.size(), 17U) << lines[i];
    // Every timestamp has the same length, so comparing them as text orders them in time.
    EXPECT_EQ(cells[0].size(), 24U) << cells[0];
    EXPECT_GT(cells[0], previousTime);  // ISO 8601 times sort as text
    previousTime = cells[0];
    // Column 7 is ch1_mA, written with a decimal point under the Russian locale.
    EXPECT_EQ(cells[7], "12.003") << lines[i];
    // Column 15 is the alarm, 0x22 written as decimal 34.
    EXPECT_EQ(cells[15], std::to_string(0x22)) << lines[i];
    // No semicolons anywhere: the separator stays a comma under this locale.
    for (const std::string& cell : cells) EXPECT_EQ(cell.find(';'), std::string::npos);
  }
}

TEST_F(KvnctlTest, LogJsonLinesNameTheCsvColumns) {
  const auto simulator = StartSimulator();
  HoldChannelOneAt12003(simulator->device());
  const std::string file = Path("log.jsonl");
  const ChildResult result = Run(On(*simulator, {"log", file, "--json", "--duration", "1"}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> lines = Lines(ReadWhole(file));
  ASSERT_GE(lines.size(), 2U);
  // The CSV header is split to get the names every JSON row must carry.
  const std::vector<std::string> columns = SplitCells(kLogHeader);
  for (const std::string& line : lines) {
    const Json row = Json::parse(line);
    ASSERT_EQ(row.size(), columns.size()) << line;
    for (const std::string& column : columns) EXPECT_TRUE(row.contains(column)) << column;
    EXPECT_EQ(row["ch1_mA"], 12.003);
  }
}

// A line pulled while logging: the run ends as a failure, and the file keeps every row written
// before, each whole, as many as the message says.
TEST_F(KvnctlTest, LogAcrossAPulledLineKeepsEveryRowWrittenAndSaysSo) {
  const auto simulator = StartSimulator();
  const std::string file = Path("pulled.csv");
  // No --duration here, so the run goes on until the line fails.
  ChildProcess child(KVNCTL_PATH, On(*simulator, {"log", file}));
  ASSERT_TRUE(child.started());
  const auto deadline = std::chrono::steady_clock::now() + kLogWait;
  // Waits for the header and three rows, at most kLogWait.
  while (Lines(ReadWhole(file)).size() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(50));
  // From now on the controller answers nothing, which ends the run with exit 3.
  simulator->faults().add(FaultRule{FaultKind::Silence});
  const ChildResult result = child.Wait();

  EXPECT_EQ(result.exitCode, 3) << result.err;
  const std::string text = ReadWhole(file);
  // The file ends in a newline, so the last row was written whole.
  ASSERT_TRUE(text.ends_with("\n"));
  const std::vector<std::string> lines = Lines(text);
  ASSERT_GE(lines.size(), 4U);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(SplitCells(lines[i]).size(), 17U) << lines[i];
  EXPECT_NE(result.err.find("no answer"), std::string::npos) << result.err;
  // The number in the message must equal the rows in the file, its lines minus the header.
  EXPECT_NE(result.err.find(file + " keeps the " + std::to_string(lines.size() - 1) + " rows written before"),
            std::string::npos)
      << result.err;
}

TEST_F(KvnctlTest, LogIntoAFolderThatIsMissingExitsTwoNamingTheFile) {
  const auto simulator = StartSimulator();
  const std::string file = Path("missing/log.csv");
  const ChildResult result = Run(On(*simulator, {"log", file, "--duration", "1"}));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(FirstLine(result.err), "kvnctl: cannot create " + file + ": No such file or directory");
}

TEST_F(KvnctlTest, ReadJsonGivesTheBlocksFieldsAsTheControllerHoldsThem) {
  const auto simulator = StartSimulator();
  ChangeBlock(*simulator, Block::Settings, 1, 42);
  const ChildResult settings = Run(On(*simulator, {"read", "settings", "--json"}));
  ASSERT_EQ(settings.exitCode, 0) << settings.err;
  const Json block = Json::parse(settings.out);
  EXPECT_EQ(block["block"], "settings");
  EXPECT_EQ(block["fields"]["lossTime"], 42);
  EXPECT_EQ(block["fields"]["norm"].size(), 6U);

  const ChildResult calibration = Run(On(*simulator, {"read", "calibration", "--json"}));
  ASSERT_EQ(calibration.exitCode, 0) << calibration.err;
  const std::vector<std::uint8_t> image = simulator->device().block(Block::Calibration);
  // The four calibration bytes from 96 are read high byte first, as the controller keeps them.
  const std::uint32_t quartz = std::uint32_t{image[96]} << 24 | image[97] << 16 | image[98] << 8 | image[99];
  const Json fields = Json::parse(calibration.out)["fields"];
  EXPECT_EQ(fields["quartzHz"], quartz);
  EXPECT_EQ(fields["channels"].size(), 6U);
}

TEST_F(KvnctlTest, SearchFindsTheControllersAddress) {
  sim::SimOptions options;
  // The controller answers only at 0x72, so a scan from 0x70 reaches it on the third address.
  options.address = 0x72;
  const auto simulator = StartSimulator(options);
  const ChildResult found = Run(On(*simulator, {"search", "--from", "70"}));
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.out, "0x72\n");

  // The scan from 0xFD covers only 0xFD, 0xFE and 0xFF, and finds nothing.
  const ChildResult none = Run(On(*simulator, {"search", "--from", "FD"}));
  EXPECT_EQ(none.exitCode, 3) << none.err;
  EXPECT_NE(none.err.find("no controller answered at 0xFD..0xFF"), std::string::npos) << none.err;

  // --address takes hexadecimal without a prefix, so 72 means 0x72.
  const ChildResult version = Run(On(*simulator, {"--address", "72", "read", "version"}));
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_NE(version.out.find("text = 1.03 / 15.07.001."), std::string::npos) << version.out;
}

// Without --from the scan starts at --address and goes on past 0xFF at 0x01.
TEST_F(KvnctlTest, SearchWithoutFromGoesRoundTheBus) {
  sim::SimOptions options;
  options.address = 0x03;
  const auto simulator = StartSimulator(options);
  // From 0xF7 the scan passes 0xFF, goes on at 0x01 and finds 0x03.
  const ChildResult found = Run(On(*simulator, {"--address", "F7", "search"}));
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.out, "0x03\n");
}

TEST_F(KvnctlTest, ResetAlarmsAndRebootReachTheController) {
  sim::SimOptions options;
  options.rebootSilence = milliseconds(100);
  const auto simulator = StartSimulator(options);
  simulator->device().raiseAlarm(0x10);
  const ChildResult reset = Run(On(*simulator, {"reset-alarms"}));
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  // The alarm code reads 0 after the reset.
  EXPECT_EQ(simulator->device().alarmCode(), 0);

  const ChildResult reboot = Run(On(*simulator, {"reboot"}));
  EXPECT_EQ(reboot.exitCode, 0) << reboot.err;
  // The reboot request must appear in the simulator's log within kLogWait.
  EXPECT_TRUE(simulator->log().waitUntil(
      [](const auto& log) {
        return std::any_of(log.begin(), log.end(),
                           [](const sim::LoggedRequest& e) { return e.command == "reboot"; });
      },
      kLogWait));
}

// The same controllers behind a serial device server: the simulators listen on the loopback.
class KvnctlTcpTest : public KvnctlTest {
 protected:
  std::unique_ptr<sim::Simulator> StartOnTcp(sim::SimOptions options = {}) {
    options.tcpListen = "127.0.0.1:0";
    return StartSimulator(options);
  }
};

TEST_F(KvnctlTcpTest, BackupRestoreAndFlashGiveTheSameResultsAsOverASerialLine) {
  const auto source = StartOnTcp();
  const auto target = StartOnTcp();
  // rfind at 0 checks that the path starts with the TCP scheme, so kvnctl really goes over TCP.
  ASSERT_EQ(source->devicePath().rfind("rtutcp://127.0.0.1:", 0), 0U) << source->devicePath();
  ChangeBlock(*source, Block::Settings, 1, 42);
  ChangeBlock(*source, Block::Regulation, 42, 0x33);
  const std::string file = Path("copy.sav");
  const ChildResult backup = Run(On(*source, {"backup", file}));
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_EQ(std::filesystem::file_size(file), 452U);
  const ChildResult restore = Run(On(*target, {"restore", file}));
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  for (const BlockSize& block : kParameterBlocks) EXPECT_EQ(UsedBytes(*target, block), UsedBytes(*source, block));

  TestImage image;
  image.Add(0x0000, 1024, 0x11);
  const std::string hex = Path("firmware.hex");
  WriteHexFile(hex, image.records);
  const ChildResult flash = Run(On(*target, {"flash", hex}));
  ASSERT_EQ(flash.exitCode, 0) << flash.err;
  for (const int page : {0, 1}) EXPECT_TRUE(image.PageEqualsFlash(page, target->device().flash())) << page;
  EXPECT_TRUE(target->device().checksumErased());
  EXPECT_EQ(flash.out,
            "flash: 2 pages written and verified, checksum erase sent\nflash: Версия программы: 1.03 → 1.03\n");
}

TEST_F(KvnctlTcpTest, ALinkThatCannotConnectExitsThreeWithItsReason) {
  const RefusingPort refusing;
  ASSERT_TRUE(refusing.bound());
  // .invalid is a reserved name that never resolves, so the host lookup fails.
  const std::string unknown = "rtutcp://pump-station.invalid:4001";
  const std::pair<std::string, std::string> cases[] = {
      {refusing.name(), "kvnctl: connection to port " + refusing.name() + " refused: nothing listens on that TCP port\n"},
      {unknown, "kvnctl: cannot resolve the host of port " + unknown + ": "},
  };
  for (const auto& [port, message] : cases) {
    const ChildResult result = Run({"--port", port, "status"});
    EXPECT_EQ(result.exitCode, 3) << port;
    // Only the start of the message is fixed. The resolver's own reason follows the colon.
    EXPECT_EQ(result.err.rfind(message, 0), 0U) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
  // A TCP port with no :PORT is a usage error, exit 2, caught before any connection is tried.
  const ChildResult malformed = Run({"--port", "rtutcp://127.0.0.1", "status"});
  EXPECT_EQ(malformed.exitCode, 2);
  EXPECT_EQ(FirstLine(malformed.err), "kvnctl: --port rtutcp://127.0.0.1: no :PORT after the host (see kvnctl --help)");
}

TEST_F(KvnctlTcpTest, ASilentPeerExitsThreeWithNoAnswer) {
  sim::SimOptions options;
  options.faults.push_back(FaultRule{FaultKind::Silence});
  const auto simulator = StartOnTcp(options);
  const ChildResult result = Run(On(*simulator, {"status"}));
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.err.find("CMD_ReadStatus: no answer (port " + simulator->devicePath()), std::string::npos)
      << result.err;
}

// The device server goes away in the middle of the load: the load stops at the page it was on.
TEST_F(KvnctlTcpTest, AConnectionClosedMidFlashStopsTheLoadWithItsMessage) {
  const auto simulator = StartOnTcp();
  TestImage image;
  // 4096 bytes are 8 pages, enough for the stop to come in the middle of the load.
  image.Add(0x0000, 4096, 0x11);
  const std::string file = Path("firmware.hex");
  WriteHexFile(file, image.records);
  ChildProcess flash(KVNCTL_PATH, On(*simulator, {"flash", file}));
  ASSERT_TRUE(simulator->log().waitUntil(
      [](const auto& log) { return CountLogged(log, "flash-page") >= 2; }, kLogWait));
  // Stopping the simulator closes the connection while pages are still being sent.
  simulator->stop();
  const ChildResult result = flash.Wait();
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.err.find("kvnctl: Ошибка при загрузке файла!\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Контрольная сумма не стёрта, контроллер сохраняет прежнюю программу."), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(": no answer (port " + simulator->devicePath() + ", address 0x70, 19200 baud); phase "),
            std::string::npos)
      << result.err;
  // The load did not finish, so the checksum was never erased.
  EXPECT_FALSE(simulator->device().checksumErased());
}

}  // namespace
}  // namespace kvn::test
