// kvnctl diff and the chosen-field restore against a simulator: what differs, what goes on the
// wire, and what the controller holds afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "sim/faults.h"
#include "sim/simulator.h"

namespace kvn::test {
namespace {

using sim::Block;

// Where the fields lie in a parameter file (host order, after the 276-byte connection record)
// and in the controller's blocks (wire order, high byte first).
constexpr std::size_t kFileCalibration = 276;
// 376 is 276 plus the 100 calibration bytes, and 400 is 376 plus the 24 settings bytes. With the
// 52 regulation bytes the file comes to 452 bytes, the size the backup tests check.
constexpr std::size_t kFileSettings = 376;
constexpr std::size_t kFileRegulation = 400;
constexpr std::size_t kLossTime = 1;       // settings, one byte
constexpr std::size_t kRestartDelay = 38;  // regulation, two bytes
// The quartz frequency takes calibration bytes 96 to 99, and the read test decodes them high byte
// first.
constexpr std::size_t kQuartz = 96;        // calibration, four bytes

// Each test gets its own temporary folder and its own started simulator. TearDown removes the
// folder, and the simulator goes with the fixture.
class KvnctlDiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/kvnctl-diff-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    simulator_ = std::make_unique<sim::Simulator>(sim::SimOptions{});
    std::string error;
    ASSERT_TRUE(simulator_->start(&error)) << error;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Every run goes to this fixture's simulator because --port is put in front of the arguments.
  // Wait returns only after the child has exited and both pipes are drained.
  ChildResult Run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port", simulator_->devicePath()});
    ChildProcess child(KVNCTL_PATH, arguments);
    EXPECT_TRUE(child.started());
    return child.Wait();
  }

  // A backup of the simulator with three fields changed: the loss time, the restart delay and
  // the quartz frequency (a calibration constant).
  std::string FileWithThreeChanges() {
    const std::string file = Path("three.sav");
    const ChildResult backup = Run({"backup", file});
    EXPECT_EQ(backup.exitCode, 0) << backup.err;
    // Opening with in|out changes the existing file in place without truncating it, so every byte
    // other than the three fields keeps the backup's value.
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(kFileSettings + kLossTime));
    bytes.put(static_cast<char>(77));
    bytes.seekp(static_cast<std::streamoff>(kFileRegulation + kRestartDelay));
    // The file is in host order, low byte first: 0x2C + 0x01 × 256 = 300.
    bytes.put(static_cast<char>(0x2C)).put(static_cast<char>(0x01));  // 300 s
    bytes.seekp(static_cast<std::streamoff>(kFileCalibration + kQuartz));
    // Low byte first, 0x40, 0x42, 0x0F, 0x00 is 0x000F4240, which is 1000000.
    bytes.put(static_cast<char>(0x40)).put(static_cast<char>(0x42)).put(static_cast<char>(0x0F)).put(0);  // 1000000
    return file;
  }

  // The answered requests with function code 16, in log order. Tests take the count before a run
  // and drop that many entries afterwards to see what the run itself sent.
  std::vector<sim::LoggedRequest> Writes() const {
    std::vector<sim::LoggedRequest> writes;
    for (const sim::LoggedRequest& entry : simulator_->log().entries()) {
      if (entry.function == 16 && entry.outcome == sim::Outcome::Answered) writes.push_back(entry);
    }
    return writes;
  }

  std::string folder_;
  std::unique_ptr<sim::Simulator> simulator_;
};

// The offsets at which two byte strings differ.
std::vector<std::size_t> DifferingBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) offsets.push_back(i);
  }
  return offsets;
}

TEST_F(KvnctlDiffTest, TwoOfThreeDifferingFieldsChosenChangeAloneOnTheWireAndInTheController) {
  const std::string file = FileWithThreeChanges();
  // Snapshots of the controller taken before any run. They are compared with what went on the wire
  // and with what the controller holds afterwards.
  const std::vector<std::uint8_t> settings = simulator_->device().block(Block::Settings);
  const std::vector<std::uint8_t> regulation = simulator_->device().block(Block::Regulation);
  const std::vector<std::uint8_t> calibration = simulator_->device().block(Block::Calibration);
  const std::size_t writesBefore = Writes().size();

  const ChildResult dry = Run({"restore", file, "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.out.find("Время отсутствия связи"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Время между перезапуском"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Частота кварца *"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Различий: 3"), std::string::npos) << dry.out;
  // A dry run lists all three differences but sends no write.
  EXPECT_EQ(Writes().size(), writesBefore);

  // The field list mixes a key and a label, and each selects one field.
  const ChildResult restore = Run({"restore", file, "--only", "settings.lossTime", "Время между перезапуском"});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_NE(restore.out.find("wrote and verified settings and regulation (2 fields)"), std::string::npos)
      << restore.out;

  std::vector<sim::LoggedRequest> writes = Writes();
  // This drops the writes made before this run. Exactly two remain, so calibration was not written
  // at all.
  writes.erase(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(writesBefore));
  ASSERT_EQ(writes.size(), 2U);
  EXPECT_EQ(writes[0].command, "write-settings");
  EXPECT_EQ(writes[1].command, "write-regulation");
  // The settings block sent differs from the pre-run controller copy only at byte 1, so the fields
  // that were not chosen go out as the controller held them, not as the file has them.
  EXPECT_EQ(DifferingBytes(writes[0].data, settings), (std::vector<std::size_t>{kLossTime}));
  EXPECT_EQ(DifferingBytes(writes[1].data, regulation), (std::vector<std::size_t>{kRestartDelay, kRestartDelay + 1}));

  std::vector<std::uint8_t> expected = settings;
  expected[kLossTime] = 77;
  EXPECT_EQ(simulator_->device().block(Block::Settings), expected);
  expected = regulation;
  // On the wire 300 = 0x012C becomes 0x01, 0x2C, the reverse of the file's 0x2C, 0x01.
  expected[kRestartDelay] = 0x01;  // high byte first
  expected[kRestartDelay + 1] = 0x2C;
  EXPECT_EQ(simulator_->device().block(Block::Regulation), expected);
  EXPECT_EQ(simulator_->device().block(Block::Calibration), calibration);

  // The quartz frequency alone differs now.
  const ChildResult after = Run({"diff", "controller", file, "--json"});
  // diff exits 1 when the sets differ, and its JSON is still parsed from stdout.
  ASSERT_EQ(after.exitCode, 1) << after.err;
  const nlohmann::json json = nlohmann::json::parse(after.out);
  ASSERT_EQ(json["differences"].size(), 1U);
  EXPECT_EQ(json["differences"][0]["key"], "calibration.quartzHz");
  EXPECT_EQ(json["differences"][0]["second"], "1000000");
  EXPECT_EQ(json["differences"][0]["unitSpecific"], true);
  EXPECT_EQ(json["equal"], false);
}

TEST_F(KvnctlDiffTest, DiffExitsZeroWhenEqualOneWhenDifferentTwoOrThreeOnErrors) {
  const std::string same = Path("same.sav");
  ASSERT_EQ(Run({"backup", same}).exitCode, 0);
  const std::string changed = FileWithThreeChanges();

  const ChildResult equal = Run({"diff", "controller", same});
  EXPECT_EQ(equal.exitCode, 0) << equal.err;
  EXPECT_EQ(equal.out, "Различий нет\n");
  EXPECT_EQ(Run({"diff", same, same}).exitCode, 0);

  const ChildResult differ = Run({"diff", same, changed});
  EXPECT_EQ(differ.exitCode, 1) << differ.err;
  EXPECT_NE(differ.out.find("Различий: 3"), std::string::npos) << differ.out;

  const std::string odd = Path("odd.sav");
  // 451 zero bytes, one short of a parameter file's 452.
  std::ofstream(odd, std::ios::binary) << std::string(451, '\0');
  const ChildResult wrongLength = Run({"diff", same, odd});
  EXPECT_EQ(wrongLength.exitCode, 2);
  EXPECT_NE(wrongLength.err.find("451 bytes"), std::string::npos) << wrongLength.err;
  EXPECT_EQ(Run({"diff", same}).exitCode, 2);
  EXPECT_EQ(Run({"restore", same, "--only", "no such field"}).exitCode, 2);

  // Built directly rather than through Run, because Run would put the simulator's port in front.
  ChildProcess missingPort(KVNCTL_PATH, {"--port", Path("ttyNone"), "diff", "controller", same});
  EXPECT_EQ(missingPort.Wait().exitCode, 3);
  // Wrong answers are a link error too: 1 would say the sets differ.
  simulator_->faults().add(sim::FaultRule{sim::FaultKind::BadCrc});
  const ChildResult spoiled = Run({"diff", "controller", same});
  EXPECT_EQ(spoiled.exitCode, 3) << spoiled.err;
  // A link error prints nothing on stdout, not even a partial list of differences.
  EXPECT_TRUE(spoiled.out.empty());
}

}  // namespace
}  // namespace kvn::test
