/*
 * Tests how ControllerJournal turns the engine's command results into records appended to a
 * JSON-lines file, which the tests read back through ReadJournal. The fixture fills a LinkState as
 * the engine and the window would before each OnResult call, and the journal takes the blocks,
 * addresses and fault details from it. A command is announced with 0 and ends with 1, or with
 * CMD_ErrorSIO carrying its code. In these tests a block write is recorded after the next read of
 * that block, or when the journal or its action ends; BeginAction and EndAction collect several
 * writes into one record. Failures to write the file go to a callback.
 */
#include "app/controller_journal.h"

#include <gtest/gtest.h>

#include "app/journal_file.h"
#include "link/commands.h"
#include "link/frames.h"
#include "present/journal_text.h"
#include "tests/unit/files/file_fixtures.h"

namespace kvn {
namespace {

// For a command's own code the second argument of OnResult is 0 when announced and 1 on success;
// with CMD_ErrorSIO it carries the failed command's code instead.
constexpr int kAnnounced = 0;
constexpr int kSucceeded = 1;

// The journal fed with results as the engine posts them, the blocks set as the engine and the
// window would have set them.
class ControllerJournalTest : public ::testing::Test {
 protected:
  // Port 3 appears in the records as "COM3".
  ControllerJournalTest() { state_.portNumber = 3; }

  // Each call makes a new journal on the same file; the callback collects the error of every
  // failed file write.
  std::unique_ptr<ControllerJournal> Journal() {
    return std::make_unique<ControllerJournal>(state_, "kvn5412ds", "", path_,
                                               [this](const std::string&, const std::error_code& error) {
                                                 failures_.push_back(error);
                                               });
  }

  // Reads the whole file again, so an empty result means no record has been written yet.
  std::vector<JournalRecord> Records() const { return ReadJournal(path_).records; }

  // The controller's settings read: lossTime as given.
  void ReadSettings(ControllerJournal& journal, std::uint8_t lossTime) {
    state_.settingsRx.lossTime = lossTime;
    journal.OnResult(CMD_ReadSettings, kAnnounced);
    journal.OnResult(CMD_ReadSettings, kSucceeded);
  }

  void WriteSettings(ControllerJournal& journal, std::uint8_t lossTime) {
    // Starting from settingsRx makes lossTime the only field that differs, which is why the record
    // holds one field.
    state_.settingsTx = state_.settingsRx;
    state_.settingsTx.lossTime = lossTime;
    journal.OnResult(CMD_WriteSettings, kAnnounced);
    journal.OnResult(CMD_WriteSettings, kSucceeded);
  }

  // The fault is set before the failure result because the journal takes the reason text from
  // lastFailureFault.
  void Fail(ControllerJournal& journal, int code, AnswerFault fault) {
    state_.lastFailureFault = static_cast<std::uint8_t>(fault);
    journal.OnResult(code, kAnnounced);
    journal.OnResult(CMD_ErrorSIO, code);
  }

  test::TempDir dir_;
  // The missing folders must be created by the journal; the last test blocks this.
  std::string path_ = dir_ / "state/kvn5412ds/journal.jsonl";
  LinkState state_;
  std::vector<std::error_code> failures_;
};

TEST_F(ControllerJournalTest, ABlockWriteIsConfirmedByTheReadThatFollowsItWithItsFields) {
  auto journal = Journal();
  // Read before the write so the record names the firmware "1.03" and serial number "15.07.001".
  state_.versionData = VersionBlock{1, 3, 15, 7, 1};
  journal->OnResult(CMD_ReadVersion, kSucceeded);
  ReadSettings(*journal, 10);
  WriteSettings(*journal, 20);
  EXPECT_TRUE(Records().empty()) << "the record waits for the read-back";
  // The read-back equals the written 20, so the record is Confirmed with old value 10 from the
  // first read.
  ReadSettings(*journal, 20);

  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  const JournalRecord& record = records[0];
  EXPECT_EQ(record.action, JournalAction::WriteSettings);
  EXPECT_EQ(record.outcome, JournalOutcome::Confirmed);
  EXPECT_EQ(record.program, "kvn5412ds");
  EXPECT_EQ(record.port, "COM3");
  EXPECT_EQ(record.address, 0x70);
  EXPECT_EQ(record.firmware, "1.03");
  EXPECT_EQ(record.serialNumber, "15.07.001");
  ASSERT_EQ(record.fields.size(), 1u);
  EXPECT_EQ(record.fields[0].key, "settings.lossTime");
  EXPECT_EQ(record.fields[0].page, "Выходы/Адрес");
  EXPECT_EQ(record.fields[0].label, "Время отсутствия связи");
  EXPECT_EQ(record.fields[0].oldValue, "10 сек");
  EXPECT_EQ(record.fields[0].newValue, "20 сек");
  EXPECT_TRUE(failures_.empty());
}

// How each command's record ends, from its results.
TEST_F(ControllerJournalTest, OutcomesOfTheCommands) {
  {
    auto journal = Journal();
    ReadSettings(*journal, 10);
    WriteSettings(*journal, 20);
    // 30 differs from the written 20, giving Failed with kReadBackDiffersText.
    ReadSettings(*journal, 30);  // the controller holds something else
    Fail(*journal, CMD_WriteRegulate, AnswerFault::NoAnswer);
    // The detail becomes the exception number in the reason "Исключение 4 …".
    state_.lastFailureDetail = 4;
    Fail(*journal, CMD_SetDOuts, AnswerFault::Exception);
    // Announced only, yet it is recorded with outcome Sent.
    journal->OnResult(CMD_Reboot, kAnnounced);  // nobody answers it
    journal->OnResult(CMD_ResetErrors, kAnnounced);
    journal->OnResult(CMD_ResetErrors, kSucceeded);
    journal->OnResult(CMD_ReadStatus, kAnnounced);  // reads are no changes
    journal->OnResult(CMD_ReadStatus, kSucceeded);
    // The journal is destroyed at the end of this block with the write unconfirmed, and the record
    // ends as Written.
    WriteSettings(*journal, 40);  // the link stops before its read-back
  }
  const auto records = Records();
  struct Expected {
    JournalAction action;
    JournalOutcome outcome;
    const char* reason;
  };
  const Expected expected[] = {
      {JournalAction::WriteSettings, JournalOutcome::Failed, kReadBackDiffersText},
      {JournalAction::WriteRegulation, JournalOutcome::Failed, "Нет ответа"},
      {JournalAction::SetOutputs, JournalOutcome::Failed, "Исключение 4 (отказ устройства)"},
      {JournalAction::Reboot, JournalOutcome::Sent, ""},
      {JournalAction::ResetAlarms, JournalOutcome::Written, ""},
      {JournalAction::WriteSettings, JournalOutcome::Written, ""},
  };
  ASSERT_EQ(records.size(), std::size(expected));
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].action, expected[i].action) << i;
    EXPECT_EQ(records[i].outcome, expected[i].outcome) << i;
    EXPECT_EQ(records[i].reason, expected[i].reason) << i;
  }
}

TEST_F(ControllerJournalTest, AddressAndSerialNumberWritesNameOldAndNew) {
  auto journal = Journal();
  state_.versionData = VersionBlock{1, 3, 15, 7, 1};
  journal->OnResult(CMD_ReadVersion, kSucceeded);

  // The new serial number comes from versionData, the old one from the earlier ReadVersion, and
  // the following ReadVersion confirms it.
  state_.versionData.snNumber = 2;  // the typed serial number goes out from versionData
  journal->OnResult(CMD_WriteSN, kAnnounced);
  journal->OnResult(CMD_WriteSN, kSucceeded);
  journal->OnResult(CMD_ReadVersion, kSucceeded);

  state_.newAddress = 0x21;
  journal->OnResult(CMD_WriteAddress, kAnnounced);
  // Although deviceAddress changes before the success, the record keeps the old address 0x70; the
  // ReadStatus that follows confirms the new one.
  state_.deviceAddress = 0x21;  // the window's work on the success
  journal->OnResult(CMD_WriteAddress, kSucceeded);
  journal->OnResult(CMD_ReadStatus, kSucceeded);

  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(FieldChangeText(records[0].fields.at(0)), "Выходы/Адрес / Адрес контроллера / Серийный № / Серийный №: 15.07.001 → 15.07.002");
  EXPECT_EQ(records[0].outcome, JournalOutcome::Confirmed);
  EXPECT_EQ(records[0].serialNumber, "15.07.001") << "the controller as the write found it";
  EXPECT_EQ(records[1].fields.at(0).oldValue, "0x70");
  EXPECT_EQ(records[1].fields.at(0).newValue, "0x21");
  EXPECT_EQ(records[1].address, 0x70);
  EXPECT_EQ(records[1].outcome, JournalOutcome::Confirmed);
}

// The blocks of a file give one record; its outcome is the worst of its writes'.
TEST_F(ControllerJournalTest, AnActionOfManyWritesGivesOneRecord) {
  auto journal = Journal();
  ReadSettings(*journal, 10);
  state_.regulationRx.controlMode = 0;
  journal->OnResult(CMD_ReadRegulate, kSucceeded);

  // The writes up to EndAction form one record named by this subject.
  journal->BeginAction(JournalAction::Restore, "station.sav");
  WriteSettings(*journal, 20);
  state_.regulationTx = state_.regulationRx;
  state_.regulationTx.controlMode = 1;
  journal->OnResult(CMD_WriteRegulate, kAnnounced);
  journal->OnResult(CMD_WriteRegulate, kSucceeded);
  // The regulation block is confirmed before the settings block, yet the fields stay in the order
  // of the writes.
  state_.regulationRx = state_.regulationTx;  // read back first, the fields keep their order
  journal->OnResult(CMD_ReadRegulate, kSucceeded);
  EXPECT_TRUE(Records().empty());
  // One block confirmed and one only written: the record ends as Written, the worse of the two.
  journal->EndAction();  // the settings block was never read back

  journal->BeginAction(JournalAction::Restore, "other.sav");
  // The reason is prefixed with the failed command's name.
  Fail(*journal, CMD_WriteSettings, AnswerFault::BadCrc);
  journal->EndAction();

  // An action without writes leaves no record, hence two records below.
  journal->BeginAction(JournalAction::Restore, "never-sent.sav");
  journal->EndAction();

  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].action, JournalAction::Restore);
  EXPECT_EQ(records[0].subject, "station.sav");
  EXPECT_EQ(records[0].outcome, JournalOutcome::Written);
  ASSERT_EQ(records[0].fields.size(), 2u);
  EXPECT_EQ(records[0].fields[0].key, "settings.lossTime");
  EXPECT_EQ(records[0].fields[1].key, "regulation.controlMode");
  EXPECT_EQ(records[1].outcome, JournalOutcome::Failed);
  EXPECT_EQ(records[1].reason, "Запись параметров управления: Ошибка CRC");
}

TEST_F(ControllerJournalTest, AJournalThatCannotBeWrittenIsReportedAndTheNextRecordTriedAgain) {
  // A plain file named "state" keeps the journal's folder from being made, so every write fails.
  std::ofstream(dir_ / "state") << "a file where the folder should be";
  auto journal = Journal();
  journal->OnResult(CMD_Reboot, kAnnounced);
  // Both announcements are attempted and both failures reported: a failure does not stop later
  // records.
  journal->OnResult(CMD_Reboot, kAnnounced);
  EXPECT_EQ(failures_.size(), 2u);
}

}  // namespace
}  // namespace kvn
