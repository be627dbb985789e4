// kvnctl's journal of controller changes against a simulator: one record per change with the
// fields it changed and its outcome, a journal that cannot be written stops no write, and
// `kvnctl journal` prints what the file holds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "sim/faults.h"
#include "sim/simulator.h"
#include "tests/support/hex_file.h"

namespace kvn::test {
namespace {

using Json = nlohmann::json;

// Where the fields lie in a parameter file (host order, after the 276-byte connection record).
constexpr std::size_t kFileSettings = 376;
// Same layout as the diff tests: calibration comes first at 276, then settings, then regulation.
constexpr std::size_t kFileRegulation = 400;
constexpr std::size_t kFileCalibration = 276;
constexpr std::size_t kLossTime = 1;       // settings, one byte
constexpr std::size_t kRestartDelay = 38;  // regulation, two bytes
constexpr std::size_t kQuartz = 96;        // calibration, four bytes

// Each test points XDG_STATE_HOME at its own folder, so the kvnctl children inherit it through
// environ and write their journal there.
class KvnctlJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvnctl-journal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The runs of this test keep their journal here.
    if (const char* value = ::getenv("XDG_STATE_HOME")) saved_ = value;
    UseStateFolder(Path("state"));
    simulator_ = std::make_unique<sim::Simulator>(sim::SimOptions{});
    std::string error;
    ASSERT_TRUE(simulator_->start(&error)) << error;
  }
  // The simulator is stopped first. Then the variable is restored, or unset when it was absent,
  // and only then is the folder removed.
  void TearDown() override {
    simulator_.reset();
    if (saved_) {
      ::setenv("XDG_STATE_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
    std::filesystem::remove_all(folder_);
  }

  // setenv changes this process's environment, so the change reaches only the children started
  // after it.
  static void UseStateFolder(const std::string& folder) { ::setenv("XDG_STATE_HOME", folder.c_str(), 1); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // The journal file that the tests read and append to directly, at kvn5412ds/journal.jsonl below
  // the state folder.
  std::string JournalPath() const { return Path("state/kvn5412ds/journal.jsonl"); }

  ChildResult Run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port", simulator_->devicePath()});
    ChildProcess child(KVNCTL_PATH, arguments);
    EXPECT_TRUE(child.started());
    return child.Wait();
  }

  // The journal's records as `kvnctl journal --json` prints them.
  std::vector<Json> Records() const {
    const ChildResult printed = Run({"journal", "--json"});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    std::vector<Json> records;
    std::istringstream lines(printed.out);
    for (std::string line; std::getline(lines, line);) records.push_back(Json::parse(line));
    return records;
  }

  // A backup of the simulator with the loss time, the restart delay and the quartz frequency changed.
  std::string FileWithThreeChanges() {
    const std::string file = Path("three.sav");
    const ChildResult backup = Run({"backup", file});
    EXPECT_EQ(backup.exitCode, 0) << backup.err;
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(kFileSettings + kLossTime));
    bytes.put(static_cast<char>(77));
    bytes.seekp(static_cast<std::streamoff>(kFileRegulation + kRestartDelay));
    bytes.put(static_cast<char>(0x2C)).put(static_cast<char>(0x01));  // 300 s
    bytes.seekp(static_cast<std::streamoff>(kFileCalibration + kQuartz));
    bytes.put(static_cast<char>(0x40)).put(static_cast<char>(0x42)).put(static_cast<char>(0x0F)).put(0);
    return file;
  }

  std::string folder_;
  std::optional<std::string> saved_;
  std::unique_ptr<sim::Simulator> simulator_;
};

TEST_F(KvnctlJournalTest, ARestoreOfTwoChosenFieldsLeavesOneRecordWithThemOldAndNew) {
  const std::string file = FileWithThreeChanges();
  // The byte is read before the restore, so it is the value the journal must show as old.
  const int lossTime = simulator_->device().block(sim::Block::Settings)[kLossTime];
  ASSERT_EQ(Run({"restore", file, "--dry-run"}).exitCode, 0);
  // The backup made by FileWithThreeChanges and the dry run both leave the journal empty.
  EXPECT_TRUE(Records().empty()) << "reads and a dry run change nothing";

  const ChildResult restore = Run({"restore", file, "--only", "settings.lossTime", "Время между перезапуском"});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  // A successful journal write gives no warning on stderr.
  EXPECT_EQ(restore.err.find("journal"), std::string::npos) << restore.err;

  const std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 1U);
  const Json& record = records[0];
  EXPECT_EQ(record["program"], "kvnctl");
  EXPECT_EQ(record["port"], simulator_->devicePath());
  EXPECT_EQ(record["address"], 0x70);
  EXPECT_EQ(record["action"], "restore");
  EXPECT_EQ(record["subject"], file);
  EXPECT_EQ(record["outcome"], "confirmed");
  EXPECT_TRUE(record["reason"].is_null());
  ASSERT_EQ(record["fields"].size(), 2U) << record.dump();
  EXPECT_EQ(record["fields"][0]["key"], "settings.lossTime");
  EXPECT_EQ(record["fields"][0]["label"], "Время отсутствия связи");
  // The old value comes from the controller byte read before the restore, printed with its unit,
  // for example 42 becomes "42 сек".
  EXPECT_EQ(record["fields"][0]["old"], std::to_string(lossTime) + " сек");
  EXPECT_EQ(record["fields"][0]["new"], "77 сек");
  // The restore chose this field by its label, and the record names it by its key.
  EXPECT_EQ(record["fields"][1]["key"], "regulation.restartDelay");
  EXPECT_EQ(record["fields"][1]["new"], "300 сек");

  const ChildResult text = Run({"journal"});
  // The text form shows the action, the file in parentheses and the outcome, then each field as
  // old → new.
  EXPECT_NE(text.out.find(" restore (" + file + ") confirmed: "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Время отсутствия связи: " + std::to_string(lossTime) + " сек → 77 сек"), std::string::npos)
      << text.out;
}

// The whole file goes out, and the record names what it changed: read before the writes, the
// controller's values are the old ones. A file the controller holds already changes no field.
TEST_F(KvnctlJournalTest, AWholeFileRestoreRecordsTheFieldsItChanged) {
  const std::string file = FileWithThreeChanges();
  const int lossTime = simulator_->device().block(sim::Block::Settings)[kLossTime];
  const ChildResult restore = Run({"restore", file});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  // A restore without --only names all three blocks in the order it sends them.
  EXPECT_EQ(restore.out, "wrote and verified settings, calibration and regulation from " + file + "\n");

  std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0]["action"], "restore");
  EXPECT_EQ(records[0]["subject"], file);
  EXPECT_EQ(records[0]["outcome"], "confirmed");
  const Json& fields = records[0]["fields"];
  // Only the three changed fields are listed, not every field of the file.
  ASSERT_EQ(fields.size(), 3U) << records[0].dump();
  // In the order the blocks went out: settings, calibration, regulation.
  EXPECT_EQ(fields[0]["key"], "settings.lossTime");
  EXPECT_EQ(fields[0]["old"], std::to_string(lossTime) + " сек");
  EXPECT_EQ(fields[0]["new"], "77 сек");
  EXPECT_EQ(fields[1]["key"], "calibration.quartzHz");
  EXPECT_EQ(fields[1]["new"], "1000000 Гц");
  EXPECT_EQ(fields[2]["key"], "regulation.restartDelay");
  EXPECT_EQ(fields[2]["new"], "300 сек");

  // The log size is taken so that only this second run's requests are checked.
  const std::size_t before = simulator_->log().size();
  ASSERT_EQ(Run({"restore", file}).exitCode, 0);
  const std::vector<sim::LoggedRequest> log = simulator_->log().entries();
  EXPECT_TRUE(std::any_of(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                          [](const sim::LoggedRequest& entry) { return entry.command == "write-regulation"; }))
      << "the whole file is written all the same";
  records = Records();
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[1]["outcome"], "confirmed");
  // Restoring a file the controller already holds still writes every block and still leaves a
  // confirmed record, but with an empty field list.
  EXPECT_TRUE(records[1]["fields"].empty()) << records[1].dump();
}

// Each command that changes the controller, as its outcome came.
TEST_F(KvnctlJournalTest, MenuCommandsAndAFailedWriteAreRecordedWithTheirOutcome) {
  ASSERT_EQ(Run({"reset-alarms"}).exitCode, 0);
  ASSERT_EQ(Run({"reboot"}).exitCode, 0);
  // The fault touches only write-settings, so the reset, the reboot and the backup reads before it
  // all succeed.
  simulator_->faults().add(sim::FaultRule{sim::FaultKind::Exception, "write-settings"});
  const std::string file = Path("station.sav");
  ASSERT_EQ(Run({"backup", file}).exitCode, 0);
  // The failed restore exits 1 and still leaves a record.
  EXPECT_EQ(Run({"restore", file}).exitCode, 1);

  const std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[0]["action"], "reset_alarms");
  // Each command has its own outcome word: written for the alarm reset, sent for the reboot,
  // failed with a reason for the restore.
  EXPECT_EQ(records[0]["outcome"], "written");
  EXPECT_EQ(records[1]["action"], "reboot");
  EXPECT_EQ(records[1]["outcome"], "sent");
  EXPECT_EQ(records[2]["action"], "restore");
  EXPECT_EQ(records[2]["outcome"], "failed");
  EXPECT_EQ(records[2]["reason"], "Запись параметров управления: Исключение 4 (отказ устройства)");
}

TEST_F(KvnctlJournalTest, AFlashLoadIsOneRecord) {
  // 512 bytes at 0x0000 fill exactly one flash page.
  std::vector<std::uint8_t> page(512, 0x11);
  const std::string file = Path("firmware.hex");
  WriteHexFile(file, {{0x0000, page}});
  const ChildResult flash = Run({"flash", file});
  ASSERT_EQ(flash.exitCode, 0) << flash.err;
  const std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0]["action"], "flash_load");
  EXPECT_EQ(records[0]["subject"], file);
  EXPECT_EQ(records[0]["outcome"], "confirmed");
  // The record carries the firmware version and the serial number read from the controller.
  EXPECT_EQ(records[0]["firmware"], "1.03");
  EXPECT_EQ(records[0]["serial_number"], "15.07.001");
}

// A journal that cannot be written, also for root: a file stands where its folder would be made.
TEST_F(KvnctlJournalTest, AJournalThatCannotBeWrittenLeavesTheWriteWorkingAndWarns) {
  // An ordinary file that kvnctl would have to create a kvn5412ds folder inside. That fails with
  // ENOTDIR, whose text ends the warning.
  const std::string blocked = Path("blocked");
  std::ofstream(blocked) << "x";
  // This applies to every run that follows in this test. TearDown restores the variable.
  UseStateFolder(blocked);
  const ChildResult reset = Run({"reset-alarms"});
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  EXPECT_EQ(reset.out, "alarms reset\n");
  EXPECT_EQ(reset.err, "kvnctl: warning: cannot write the journal " + blocked +
                           "/kvn5412ds/journal.jsonl: Not a directory; the run goes on without it\n");

  const std::string file = FileWithThreeChanges();
  const ChildResult restore = Run({"restore", file, "--only", "settings.lossTime"});
  EXPECT_EQ(restore.exitCode, 0) << restore.err;
  // The write reached the controller even though the journal could not be written.
  EXPECT_EQ(simulator_->device().block(sim::Block::Settings)[kLossTime], 77);
  EXPECT_NE(restore.err.find("kvnctl: warning: cannot write the journal "), std::string::npos) << restore.err;
}

TEST_F(KvnctlJournalTest, JournalPrintsFromADateAndSkipsLinesThatHoldNoRecord) {
  ASSERT_EQ(Run({"reset-alarms"}).exitCode, 0);
  {
    // This appends to the journal that the reset-alarms run has just created.
    std::ofstream journal(JournalPath(), std::ios::app);
    journal << "{\"time_utc\":\"20";  // torn by a writer that died
    journal << "\n";
  }
  const ChildResult all = Run({"journal"});
  EXPECT_EQ(all.exitCode, 0);
  EXPECT_NE(all.out.find(" reset_alarms written"), std::string::npos) << all.out;
  // The torn line is counted and left out, and the good record before it is still printed.
  EXPECT_EQ(all.err, "kvnctl: warning: 1 line(s) of " + JournalPath() + " hold no record and were left out\n");
  // A day far in the future leaves nothing to print, but the exit code is still 0.
  const ChildResult later = Run({"journal", "--since", "2999-01-01"});
  EXPECT_EQ(later.exitCode, 0);
  EXPECT_EQ(later.out, "");
  // A day that the month does not have is a usage error, exit 2.
  const ChildResult wrong = Run({"journal", "--since", "2026-02-30"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.err, "kvnctl: --since needs a date such as 2026-12-17 (see kvnctl --help)\n");
}

}  // namespace
}  // namespace kvn::test
