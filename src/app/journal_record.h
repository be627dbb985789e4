// One record of the journal of controller changes, and its line in the journal file: a JSON object
// on one line (JSON Lines). The keys and the action and outcome names are the file's format; the
// texts inside (field labels, values, reasons) are the pages' and the traffic monitor's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvn {

// What was done to the controller. The names in the file are JournalActionKey's.
enum class JournalAction {
  WriteSettings,
  WriteCalibration,
  WriteRegulation,
  WriteSerialNumber,
  WriteAddress,
  CalibrateChannel,
  SetOutputs,
  SetDac,
  DrivePower,
  Reboot,
  ResetAlarms,
  Restore,    // the parameter blocks of a file, as one action
  FlashLoad,  // a firmware image, as one action
};

enum class JournalOutcome {
  Confirmed,  // written, and what the controller gave back when read again is what was written
  Written,    // the controller acknowledged the write; nothing was read back
  Sent,       // a command the controller never answers (reboot): sent, no more is known
  Failed,     // with the reason
};

// One changed field as the pages name it, with the value before and after in the pages' texts.
struct FieldChange {
  std::string key;  // the field's stable name in the blocks: "settings.lossTime"
  std::string page;
  std::string group;
  std::string label;
  std::string oldValue;  // empty when the controller's value was not known before the write
  std::string newValue;
};

struct JournalRecord {
  std::int64_t wallMicros = 0;        // UTC, since 1970
  std::int64_t utcOffsetSeconds = 0;  // of the local time where the record was made
  std::string program;                // "kvn5412ds", "kvnctl"
  std::string version;                // the program's
  std::string port;                   // as the user named it: "COM1", "rtutcp://..."
  std::string device;                 // what the port was: "/dev/ttyUSB0"; empty when the same
  int address = 0;                    // the bus address the action went to
  std::string firmware;               // "1.03"; empty when not known
  std::string serialNumber;           // "15.07.001"; empty when not known
  JournalAction action = JournalAction::WriteSettings;
  std::string subject;                // what the action names besides fields: a file, a channel
  std::vector<FieldChange> fields;
  JournalOutcome outcome = JournalOutcome::Written;
  std::string reason;                 // why it failed; empty otherwise
};

const char* JournalActionKey(JournalAction action);
const char* JournalOutcomeKey(JournalOutcome outcome);
std::optional<JournalAction> JournalActionFromKey(std::string_view key);
std::optional<JournalOutcome> JournalOutcomeFromKey(std::string_view key);

// "2026-12-17T09:50:15.123Z" and "2026-12-17T12:50:15.123+03:00".
std::string UtcTimeText(std::int64_t wallMicros);
std::string LocalTimeText(std::int64_t wallMicros, std::int64_t utcOffsetSeconds);

// The record's line with its "\n": one write of it appends one whole record.
std::string JournalLine(const JournalRecord& record);
// A line of the journal (with or without its line end); none when it is no record, such as the
// torn last line of a journal whose writer died mid-write.
std::optional<JournalRecord> ParseJournalLine(std::string_view line);

// The local time's offset from UTC at that moment, from the C library's time zone.
std::int64_t LocalUtcOffsetSeconds(std::int64_t wallMicros);

}  // namespace kvn
