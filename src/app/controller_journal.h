// The one place where the outcome of every command that changes the controller is seen and put
// into the journal. The front end hands it every result the engine posts to the main window (the
// window from its result handler, kvnctl from its conversation), so no page or command records
// anything itself. Actions made of many commands (a parameter file's blocks, a firmware load) are
// opened and closed around their commands and give one record.
//
// A block write waits for the engine's read of the block that follows it: the same bytes give
// "confirmed", others the failure that says so. A write whose read-back never came (the link
// stopped, the program ended) is recorded as written without read-back.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/journal_record.h"
#include "link/blocks.h"
#include "link/link_state.h"

namespace kvn {

class ControllerJournal {
 public:
  // Called for every record that could not be appended; the write to the controller has gone on.
  using AppendFailed = std::function<void(const std::string& path, const std::error_code& error)>;

  // program names the front end in the records; portLabel the port as the user named it, or empty
  // for "COMn" of the state's port number at the time of each record. path: the journal file.
  ControllerJournal(LinkState& state, std::string program, std::string portLabel, std::string path,
                    AppendFailed onFailure);
  // Records what is still waiting, as LinkStopped does.
  ~ControllerJournal();
  ControllerJournal(const ControllerJournal&) = delete;
  ControllerJournal& operator=(const ControllerJournal&) = delete;

  // Every main-window result (code, flag), after the front end's own work on it.
  void OnResult(int code, int flag);

  // The commands until EndAction make one record of `action`, naming `subject` (a file). Nothing is
  // recorded when none of them went out.
  void BeginAction(JournalAction action, std::string subject);
  // The record's outcome is the worst of its commands'.
  void EndAction();
  // The owner's own verdict: a firmware load is judged by its loader.
  void EndAction(JournalOutcome outcome, std::string reason);

  // No more results will come from this link (a new port, the end of the program): writes still
  // waiting for their read-back are recorded as written without it.
  void LinkStopped();

  const std::string& path() const { return path_; }

 private:
  struct Pending;
  struct Group;

  void Announced(int code);
  void Succeeded(int code);
  void Failed(int code);
  void ReadArrived(int code);
  JournalRecord NewRecord(JournalAction action) const;
  void Finish(Pending& pending, JournalOutcome outcome, std::string reason = {});
  void Emit(JournalRecord record);
  std::vector<FieldChange> BlockChanges(int writeCode) const;
  std::vector<std::byte> WrittenBytes(int writeCode) const;
  std::vector<std::byte> ReadBytes(int readCode) const;

  LinkState& state_;
  std::string program_;
  std::string portLabel_;
  std::string path_;
  AppendFailed onFailure_;

  // The controller as last read on this link: none until read.
  std::optional<SettingsBlock> settings_;
  std::optional<CalibrationBlock> calibration_;
  std::optional<RegulationBlock> regulation_;
  std::optional<VersionBlock> version_;
  std::uint8_t versionAddress_ = 0;  // the address version_ was read from

  std::unique_ptr<Pending> inFlight_;           // announced, no result yet
  std::vector<std::unique_ptr<Pending>> readBacks_;  // acknowledged, waiting for their read
  std::unique_ptr<Group> group_;
};

// BeginAction and EndAction around a scope, so that a command ended by an exception still closes
// its action; a null journal records nothing.
class JournalActionScope {
 public:
  JournalActionScope(ControllerJournal* journal, JournalAction action, std::string subject);
  ~JournalActionScope();
  JournalActionScope(const JournalActionScope&) = delete;
  JournalActionScope& operator=(const JournalActionScope&) = delete;

 private:
  ControllerJournal* journal_;
};

}  // namespace kvn
