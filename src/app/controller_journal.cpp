/*
 * Turns the engine's stream of results into journal records of changes to the controller. OnResult
 * sorts each result into an announcement, a failure or a success. A journaled command that is
 * announced becomes a Pending held in inFlight_. Once it is acknowledged it moves to readBacks_ if
 * its check needs a read, and Finish settles it when the matching read arrives, the link stops or
 * its action ends. Finish either emits the record at once or folds its outcome into the open
 * Group, which BeginAction and EndAction bracket and which is emitted once if any of its commands
 * went out. The blocks and the version last read supply the old values of field changes and name
 * the controller in each record.
 */
#include "app/controller_journal.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/build_info.h"
#include "present/journal_fields.h"
#include "app/journal_file.h"
#include "link/command_table.h"
#include "link/commands.h"
#include "link/exchange_record.h"
#include "link/serial_port.h"
#include "present/field_texts.h"
#include "present/format.h"
#include "present/journal_text.h"
#include "present/monitor_text.h"
#include "present/version_text.h"

namespace kvn {
namespace {

// How a journaled command's write is checked, once the controller has acknowledged it.
enum class Check {
  None,          // acknowledged is all there is to know
  NoAnswer,      // nobody answers: the request went out
  BlockBytes,    // the block read after the write holds the bytes written
  SerialNumber,  // the version read after the write holds the serial number written
  Address,       // a status read at the new address succeeds
};

// One row of kJournaled for each command that gets a record: the action it is recorded as, how its
// write is checked and, for checks that need one, the read whose result settles it (0 where no
// read is awaited).
struct JournaledCommand {
  int code;
  JournalAction action;
  Check check;
  int readCode;  // the read that checks it
};

// clang-format off
constexpr JournaledCommand kJournaled[] = {
  {CMD_WriteSettings,    JournalAction::WriteSettings,     Check::BlockBytes,   CMD_ReadSettings},
  {CMD_WriteCalibrate,   JournalAction::WriteCalibration,  Check::BlockBytes,   CMD_ReadCalibrate},
  {CMD_WriteRegulate,    JournalAction::WriteRegulation,   Check::BlockBytes,   CMD_ReadRegulate},
  {CMD_WriteSN,          JournalAction::WriteSerialNumber, Check::SerialNumber, CMD_ReadVersion},
  {CMD_WriteAddress,     JournalAction::WriteAddress,      Check::Address,      CMD_ReadStatus},
  {CMD_ChannelCalibrate, JournalAction::CalibrateChannel,  Check::None,         0},
  {CMD_SetDOuts,         JournalAction::SetOutputs,        Check::None,         0},
  {CMD_SetDAC,           JournalAction::SetDac,            Check::None,         0},
  {CMD_VFD_Power,        JournalAction::DrivePower,        Check::None,         0},
  {CMD_Reboot,           JournalAction::Reboot,            Check::NoAnswer,     0},
  {CMD_ResetErrors,      JournalAction::ResetAlarms,       Check::None,         0},
};
// clang-format on

const JournaledCommand* FindJournaled(int code) {
  // Linear search of the table; null for any command that is not journaled, which Announced then
  // ignores.
  for (const JournaledCommand& command : kJournaled) {
    if (command.code == code) return &command;
  }
  return nullptr;
}

// Commands whose table entry has toLoad set. Any of them going out marks an open action as sent,
// even when it has no record of its own.
bool IsFlashCommand(int code) {
  const CommandSpec* entry = FindCommand(code);
  return entry != nullptr && entry->toLoad;
}

// Three fields, zero-padded: year 24, month 3, number 7 give "24.03.007".
std::string SerialText(const VersionBlock& version) {
  return Sprintf("%02u.%02u.%03u", unsigned{version.snYear}, unsigned{version.snMonth}, unsigned{version.snNumber});
}

// Two upper-case hex digits, so address 5 gives "0x05".
std::string AddressText(std::uint8_t address) { return Sprintf("0x%02X", unsigned{address}); }

// "1=1 2=0 3=X ...": what each output is set to, X where it is left as it is.
std::string OutputsText(std::uint8_t mask, std::uint8_t values) {
  // Six outputs, with bit i for output i+1: mask 0b000101 with values 0b000001 gives "1=1 2=X 3=0
  // 4=X 5=X 6=X".
  std::string text;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(i + 1) + "=" + (((mask >> i) & 1) == 0 ? "X" : ((values >> i) & 1) != 0 ? "1" : "0");
  }
  return text;
}

// The block's whole object representation, sizeof(Block) bytes, taken from a copy made by
// CopyBlock so that blocks can be compared byte for byte.
template <typename Block>
std::vector<std::byte> BytesOf(LinkState& state, const Block& block) {
  Block copy;
  state.CopyBlock(block, copy);
  const auto* bytes = reinterpret_cast<const std::byte*>(&copy);
  return {bytes, bytes + sizeof copy};
}

}  // namespace

// One journaled command from its announcement until Finish. grouped is fixed when the command is
// announced, and Finish reads it to decide whether the outcome joins a group.
struct ControllerJournal::Pending {
  JournalRecord record;
  const JournaledCommand* command;
  std::vector<std::byte> written;  // what the check compares the read-back with
  std::uint8_t newAddress = 0;
  bool grouped = false;
};

// The record of an open action. Its outcome starts at Confirmed and only gets worse as Finish
// folds its commands in.
struct ControllerJournal::Group {
  JournalRecord record;
  bool sent = false;  // a command of the action went out
};

ControllerJournal::ControllerJournal(LinkState& state, std::string program, std::string portLabel,
                                     std::string path, AppendFailed onFailure)
    : state_(state),
      program_(std::move(program)),
      portLabel_(std::move(portLabel)),
      path_(std::move(path)),
      onFailure_(std::move(onFailure)) {}

// EndAction runs first so that grouped commands still waiting fold into their action's record;
// LinkStopped then records the rest on their own.
ControllerJournal::~ControllerJournal() {
  if (group_) EndAction();
  LinkStopped();
}

// For CMD_ErrorSIO the flag carries the code of the command that failed; flag 0 announces a
// command going out; any other flag is a result. ReadArrived runs before Succeeded, so a write
// moved into readBacks_ by its own result is settled only by a later read.
void ControllerJournal::OnResult(int code, int flag) {
  if (code == CMD_ErrorSIO) {
    Failed(flag);
  } else if (flag == 0) {
    Announced(code);
  } else {
    ReadArrived(code);
    Succeeded(code);
  }
}

// The time is taken now, in microseconds since the epoch, together with the local offset at that
// moment. Serial number and firmware are filled only when the cached version was read from the
// same address, so a record never names another controller.
JournalRecord ControllerJournal::NewRecord(JournalAction action) const {
  JournalRecord record;
  record.wallMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  record.utcOffsetSeconds = LocalUtcOffsetSeconds(record.wallMicros);
  record.program = program_;
  record.version = std::string(kToolVersion);
  record.port = portLabel_.empty() ? "COM" + std::to_string(state_.portNumber.load()) : portLabel_;
  // device is kept only when ResolvePortName gives something other than the port label itself.
  const std::string device = ResolvePortName(record.port);
  if (device != record.port) record.device = device;
  record.address = state_.deviceAddress.load();
  record.action = action;
  if (version_ && versionAddress_ == record.address) {
    record.serialNumber = SerialText(*version_);
    record.firmware = FirmwareVersionText(*version_);
  }
  return record;
}

void ControllerJournal::Announced(int code) {
  // A flash command counts as sent for the open action whether or not it has a record of its own.
  if (group_ && IsFlashCommand(code)) group_->sent = true;
  const JournaledCommand* command = FindJournaled(code);
  if (command == nullptr) return;
  // A command that never got its result (it cannot happen while the engine runs) is not lost.
  if (inFlight_) Finish(*inFlight_, JournalOutcome::Failed, kNoResultText);

  auto pending = std::make_unique<Pending>();
  pending->command = command;
  pending->record = NewRecord(command->action);
  pending->grouped = group_ != nullptr;
  if (group_) group_->sent = true;
  JournalRecord& record = pending->record;
  // Each action takes what it records from the link state as it stands at announcement. Block
  // writes diff the block being sent against the last one read, with no old values when none was
  // read.
  switch (command->action) {
    case JournalAction::WriteSettings:
    case JournalAction::WriteCalibration:
    case JournalAction::WriteRegulation:
      pending->written = WrittenBytes(code);
      record.fields = BlockChanges(code);
      break;
    case JournalAction::WriteSerialNumber: {
      // The whole version block as it will be written; the check later compares only its serial
      // number bytes.
      VersionBlock typed;
      state_.CopyBlock(state_.versionData, typed);
      pending->written = {reinterpret_cast<const std::byte*>(&typed), reinterpret_cast<const std::byte*>(&typed) + sizeof typed};
      const bool known = version_ && versionAddress_ == record.address;
      record.fields.push_back({"serialNumber", kSettingsPageTitle, kAddressGroup, kSerialNumberFieldLabel,
                               known ? SerialText(*version_) : std::string(), SerialText(typed)});
      break;
    }
    case JournalAction::WriteAddress:
      // The old address is the one the record was made for and the new one is what the command
      // sends; the Address check later compares the link's address with it.
      pending->newAddress = state_.newAddress.load();
      record.fields.push_back({"deviceAddress", kSettingsPageTitle, kAddressGroup, kDeviceAddressLabel,
                               AddressText(static_cast<std::uint8_t>(record.address)), AddressText(pending->newAddress)});
      break;
    case JournalAction::CalibrateChannel:
      // Channels are shown counted from one; calibPoint 0 names the start point and any other
      // value the end point.
      record.subject = Sprintf("канал %u, %s", unsigned{state_.calibChannel.load()} + 1,
                               state_.calibPoint.load() == 0 ? "начальная точка" : "конечная точка");
      break;
    case JournalAction::SetOutputs:
      record.subject = "выходы " + OutputsText(state_.dOutMask.load(), state_.dOutValues.load());
      break;
    case JournalAction::SetDac: {
      // Bit 0 selects DAC 1 and bit 1 selects DAC 2. Select 3 gives both, joined by a comma;
      // select 0 leaves the subject empty.
      const std::uint8_t select = state_.dacSelect.load();
      if (select & 1) record.subject = Sprintf("ЦАП №1: %u", unsigned{state_.dac1Value.load()});
      if (select & 2) {
        record.subject += (record.subject.empty() ? "" : ", ") + Sprintf("ЦАП №2: %u", unsigned{state_.dac2Value.load()});
      }
      break;
    }
    case JournalAction::DrivePower: record.subject = state_.vfdPower.load() != 0 ? "Включить ПЧ" : "Отключить ПЧ"; break;
    case JournalAction::Reboot:
    case JournalAction::ResetAlarms:
    case JournalAction::Restore:
    case JournalAction::FlashLoad: break;
  }
  // An action's record lists its fields in the order they went out, whichever read-back comes first.
  if (pending->grouped) {
    group_->record.fields.insert(group_->record.fields.end(), record.fields.begin(), record.fields.end());
  }
  // A reboot has no answer to wait for, so it is finished as sent at once and never becomes
  // inFlight_.
  if (command->check == Check::NoAnswer) {
    Finish(*pending, JournalOutcome::Sent);
    return;
  }
  inFlight_ = std::move(pending);
}

void ControllerJournal::Succeeded(int code) {
  // A result for any other command, or one arriving with nothing in flight, is ignored.
  if (!inFlight_ || inFlight_->command->code != code) return;
  // Commands with no check are settled by the acknowledgement alone.
  if (inFlight_->command->check == Check::None) {
    Finish(*inFlight_, JournalOutcome::Written);
    inFlight_.reset();
    return;
  }
  // The window's work has taken the new address before this result reaches the journal.
  if (inFlight_->command->check == Check::Address) versionAddress_ = inFlight_->newAddress;
  // Every other command waits in readBacks_ for the read named in its table row.
  readBacks_.push_back(std::move(inFlight_));
}

void ControllerJournal::Failed(int code) {
  if (!inFlight_ || inFlight_->command->code != code) return;
  // The reason comes from the fault and detail that the link stored for its last failure.
  const auto fault = static_cast<AnswerFault>(state_.lastFailureFault.load());
  Finish(*inFlight_, JournalOutcome::Failed, VerdictReasonText(VerdictFor(fault), state_.lastFailureDetail.load()));
  inFlight_.reset();
}

// Keeps what the controller holds, then settles the writes this read checks.
void ControllerJournal::ReadArrived(int code) {
  switch (code) {
    // Each read replaces the cached block, so later writes diff against what the controller last
    // reported.
    case CMD_ReadSettings: settings_.emplace(); state_.CopyBlock(state_.settingsRx, *settings_); break;
    case CMD_ReadCalibrate: calibration_.emplace(); state_.CopyBlock(state_.calibrationRx, *calibration_); break;
    case CMD_ReadRegulate: regulation_.emplace(); state_.CopyBlock(state_.regulationRx, *regulation_); break;
    case CMD_ReadVersion:
      version_.emplace();
      state_.CopyBlock(state_.versionData, *version_);
      // The address the version came from, which NewRecord and Emit compare before naming the
      // controller.
      versionAddress_ = state_.deviceAddress.load();
      break;
    default: break;
  }
  // This one read settles every waiting write whose read code matches it and removes them; the
  // others keep waiting.
  for (auto it = readBacks_.begin(); it != readBacks_.end();) {
    Pending& pending = **it;
    if (pending.command->readCode != code) {
      ++it;
      continue;
    }
    bool same = false;
    switch (pending.command->check) {
      case Check::BlockBytes: same = ReadBytes(code) == pending.written; break;
      case Check::SerialNumber:
        // Bytes 2..5 of the version block: the serial number; the firmware's are not written.
        same = version_ && std::memcmp(reinterpret_cast<const std::byte*>(&*version_) + 2, pending.written.data() + 2, 4) == 0;
        break;
      // The write succeeded when the link now talks to the address that was sent.
      case Check::Address: same = state_.deviceAddress.load() == pending.newAddress; break;
      // Not reached in practice: commands with these checks are finished in Succeeded or Announced
      // and never enter readBacks_.
      case Check::None:
      case Check::NoAnswer: break;
    }
    // A mismatch is a failure with the read-back text; a match is confirmed with no reason.
    Finish(pending, same ? JournalOutcome::Confirmed : JournalOutcome::Failed, same ? "" : kReadBackDiffersText);
    it = readBacks_.erase(it);
  }
}

// The bytes of the block being sent; empty for any other code.
std::vector<std::byte> ControllerJournal::WrittenBytes(int writeCode) const {
  switch (writeCode) {
    case CMD_WriteSettings: return BytesOf(state_, state_.settingsTx);
    case CMD_WriteCalibrate: return BytesOf(state_, state_.calibrationTx);
    case CMD_WriteRegulate: return BytesOf(state_, state_.regulationTx);
    default: return {};
  }
}

std::vector<std::byte> ControllerJournal::ReadBytes(int readCode) const {
  switch (readCode) {
    case CMD_ReadSettings: return BytesOf(state_, state_.settingsRx);
    case CMD_ReadCalibrate: return BytesOf(state_, state_.calibrationRx);
    case CMD_ReadRegulate: return BytesOf(state_, state_.regulationRx);
    default: return {};
  }
}

// The field changes between the block last read (null when none was read, so there are no old
// values) and the block being sent.
std::vector<FieldChange> ControllerJournal::BlockChanges(int writeCode) const {
  switch (writeCode) {
    case CMD_WriteSettings: {
      SettingsBlock sent;
      state_.CopyBlock(state_.settingsTx, sent);
      return SettingsChanges(settings_ ? &*settings_ : nullptr, sent);
    }
    case CMD_WriteCalibrate: {
      CalibrationBlock sent;
      state_.CopyBlock(state_.calibrationTx, sent);
      return CalibrationChanges(calibration_ ? &*calibration_ : nullptr, sent);
    }
    case CMD_WriteRegulate: {
      RegulationBlock sent;
      state_.CopyBlock(state_.regulationTx, sent);
      return RegulationChanges(regulation_ ? &*regulation_ : nullptr, sent);
    }
    default: return {};
  }
}

// Ungrouped commands, and grouped ones whose action has already closed, are emitted alone. In a
// group only a strictly worse outcome replaces the record's, so the first command to reach the
// worst outcome gives the reason. For example, Confirmed, then Written, then Failed leaves Failed
// with that command's action text and reason.
void ControllerJournal::Finish(Pending& pending, JournalOutcome outcome, std::string reason) {
  pending.record.outcome = outcome;
  pending.record.reason = std::move(reason);
  if (!pending.grouped || !group_) {
    Emit(std::move(pending.record));
    return;
  }
  JournalRecord& record = group_->record;
  if (outcome > record.outcome) {
    record.outcome = outcome;
    record.reason = JournalActionText(pending.record.action);
    if (!pending.record.reason.empty()) record.reason += ": " + pending.record.reason;
  }
}

// Opening an action closes any that is still open, so actions never nest.
void ControllerJournal::BeginAction(JournalAction action, std::string subject) {
  if (group_) EndAction();
  group_ = std::make_unique<Group>();
  group_->record = NewRecord(action);
  group_->record.subject = std::move(subject);
  // Starting at the best outcome lets the worst command's outcome decide the record.
  group_->record.outcome = JournalOutcome::Confirmed;
}

void ControllerJournal::EndAction() {
  if (!group_) return;
  // A grouped command still without a result is failed, and grouped writes still awaiting
  // read-back count as written. Both are folded into this record before it leaves, while ungrouped
  // ones stay pending.
  if (inFlight_ && inFlight_->grouped) {
    Finish(*inFlight_, JournalOutcome::Failed, kNoResultText);
    inFlight_.reset();
  }
  for (auto it = readBacks_.begin(); it != readBacks_.end();) {
    if (!(*it)->grouped) {
      ++it;
      continue;
    }
    Finish(**it, JournalOutcome::Written);
    it = readBacks_.erase(it);
  }
  // group_ is cleared before Emit, so later commands no longer join it. An action whose commands
  // never went out leaves no record.
  std::unique_ptr<Group> group = std::move(group_);
  if (group->sent) Emit(std::move(group->record));
}

// The given verdict replaces whatever was folded in; pending commands are left as they are.
void ControllerJournal::EndAction(JournalOutcome outcome, std::string reason) {
  if (!group_) return;
  group_->record.outcome = outcome;
  group_->record.reason = std::move(reason);
  std::unique_ptr<Group> group = std::move(group_);
  if (group->sent) Emit(std::move(group->record));
}

// Unlike EndAction, this records every write still awaiting its read-back as written, whether
// grouped or not.
void ControllerJournal::LinkStopped() {
  if (inFlight_) {
    Finish(*inFlight_, JournalOutcome::Failed, kNoResultText);
    inFlight_.reset();
  }
  for (auto& pending : readBacks_) Finish(*pending, JournalOutcome::Written);
  readBacks_.clear();
  // Another port may lead to another controller.
  settings_.reset();
  calibration_.reset();
  regulation_.reset();
  version_.reset();
}

void ControllerJournal::Emit(JournalRecord record) {
  // A version read after the action began still names the controller it went to.
  if (record.serialNumber.empty() && version_ && versionAddress_ == record.address) {
    record.serialNumber = SerialText(*version_);
    record.firmware = FirmwareVersionText(*version_);
  }
  // A failed append only reaches onFailure_, when one is set; the record is not retried.
  if (const std::error_code error = AppendJournalRecord(path_, record); error && onFailure_) onFailure_(path_, error);
}

JournalActionScope::JournalActionScope(ControllerJournal* journal, JournalAction action, std::string subject)
    : journal_(journal) {
  if (journal_ != nullptr) journal_->BeginAction(action, std::move(subject));
}

JournalActionScope::~JournalActionScope() {
  if (journal_ != nullptr) journal_->EndAction();
}

}  // namespace kvn
