// backup and restore: the three parameter blocks between the controller and a parameter file.
#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/controller_journal.h"
#include "app/param_check.h"
#include "app/param_file.h"
#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/file_check.h"
#include "kvnctl/progress.h"
#include "kvnctl/session.h"
#include "link/commands.h"
#include "present/format.h"

namespace kvn::cli {
namespace {

// A parameter block as the link moves it: its write and read, its window copy and the send
// buffer it is written from.
struct ParameterBlock {
  const char* name;
  int writeCode;
  int readCode;
  std::span<std::byte> copy;
  std::span<std::byte> tx;
};

// What became of a block written by restore.
struct Verification {
  std::vector<std::byte> written;
  bool awaitingReadBack = false;
  bool verified = false;
  std::string difference;  // empty when the read-back equals what was written
};

template <typename Block>
std::span<std::byte> BytesOf(Block& block) {
  return std::as_writable_bytes(std::span(&block, 1));
}

// The order the file's blocks go to the controller in.
std::array<ParameterBlock, 3> ParameterBlocks(LinkState& state) {
  return {{
      {"settings", CMD_WriteSettings, CMD_ReadSettings, BytesOf(state.settingsCopy),
       BytesOf(state.settingsTx)},
      {"calibration", CMD_WriteCalibrate, CMD_ReadCalibrate, BytesOf(state.calibrationCopy),
       BytesOf(state.calibrationTx)},
      {"regulation", CMD_WriteRegulate, CMD_ReadRegulate, BytesOf(state.regulationCopy),
       BytesOf(state.regulationTx)},
  }};
}

std::string DifferenceText(std::span<const std::byte> written, std::span<const std::byte> read) {
  const auto [at, _] = std::mismatch(written.begin(), written.end(), read.begin());
  if (at == written.end()) return {};
  return Sprintf("the %zu-byte block read back differs from the file at byte %td", written.size(),
                 at - written.begin());
}

// Loads the file into the window copies. A missing file would be created by the window's loader
// from the empty copies and then written to the controller, so only an existing file is read. The
// connection of this run stays as the command line gave it, whatever the file holds.
void LoadRestoreFile(LinkState& state, const std::string& path) {
  RequireReadableFile(path);
  const std::uint8_t address = state.deviceAddress.load();
  const int port = state.portNumber.load();
  const int baud = state.baudIndex.load();
  const int poll = state.pollInterval.load();
  const FileOutcome outcome = ReadParameterFile(path, state);
  state.deviceAddress = address;
  state.portNumber = port;
  state.baudIndex = baud;
  state.pollInterval = poll;
  switch (outcome.fault) {
    case FileFault::None: return;
    case FileFault::Missing:
    case FileFault::CannotRead:
      throw CommandFailure(kExitUsage, "cannot read " + path + ": " + outcome.error.message());
    case FileFault::WrongLength:
      throw CommandFailure(kExitUsage, Sprintf("%s has %zu bytes, a parameter file has %zu", path.c_str(),
                                               outcome.length, kParamFileSize));
  }
}

// A set the pages could not have made is written only when the user says so: listed and refused,
// or listed as a warning under --force.
void CheckRestoreSet(const LinkState& state, const std::string& path, bool force) {
  const FieldProblems problems =
      CheckParameterBlocks(state.calibrationCopy, state.settingsCopy, state.regulationCopy);
  if (problems.empty()) return;
  std::string list;
  for (const FieldProblem& problem : problems) list += "\n  " + problem.field + ": " + ProblemText(problem);
  const std::string summary =
      Sprintf("%s is not a plausible parameter set: %zu fields hold values the pages cannot set",
              path.c_str(), problems.size());
  if (!force) throw CommandFailure(kExitUsage, summary + "; nothing written (--force writes it)" + list);
  std::cerr << "kvnctl: warning: " << summary << "; writing it as --force asks" << list << std::endl;
}

void SaveBackupFile(LinkState& state, const std::string& path) {
  state.paramFilePath = path;
  if (const std::error_code error = SaveParameterFile(state)) {
    throw CommandFailure(kExitUsage, "cannot write " + path + ": " + error.message());
  }
}

class Restore {
 public:
  Restore(LinkState& state, Conversation& link)
      : state_(state), link_(link), blocks_(ParameterBlocks(state)) {
    link_.OnResult([this](int code, int flag) { OnResult(code, flag); });
  }

  // Writes the blocks one after another, each once the previous one has succeeded.
  void WriteAll() {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const ParameterBlock& block = blocks_[i];
      checks_[i].written.assign(block.copy.begin(), block.copy.end());
      {
        std::lock_guard lock(state_.linkLock);
        std::copy(block.copy.begin(), block.copy.end(), block.tx.begin());
      }
      ShowStep(std::string("writing ") + block.name);
      writing_ = i;
      link_.Place(block.writeCode);
      link_.AwaitSuccess(block.writeCode);
      written_ = i + 1;
      ++steps_;
    }
  }

  // What the controller holds from the file after a run that ended early: the blocks whose writes
  // succeeded, the one whose write failed (an unanswered write may still have been taken), and
  // those never sent.
  std::string HoldingText() const {
    if (!writing_) return "; nothing was written to the controller";
    if (written_ == blocks_.size()) return "; the controller holds all three blocks from the file";
    std::string text = "; the controller holds " + (written_ == 0 ? std::string("no block") : NameList(0, written_)) +
                       " from the file; the write of " + blocks_[*writing_].name +
                       " failed (the controller may or may not have taken it)";
    if (*writing_ + 1 < blocks_.size()) text += "; " + NameList(*writing_ + 1, blocks_.size()) + " not written";
    return text;
  }

  // A successful write clears the block's read flag, so the engine reads it again after its next
  // status read.
  void AwaitReadBacks() {
    while (std::any_of(checks_.begin(), checks_.end(),
                       [](const Verification& check) { return !check.verified; })) {
      link_.Next();
    }
  }

  std::string Differences() const {
    std::string text;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      if (checks_[i].difference.empty()) continue;
      text += (text.empty() ? "" : "; ") + std::string(blocks_[i].name) + ": " + checks_[i].difference;
    }
    return text;
  }

 private:
  // Only a read that follows the block's write counts as its read-back.
  void OnResult(int code, int flag) {
    if (flag != 1) return;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const ParameterBlock& block = blocks_[i];
      Verification& check = checks_[i];
      if (code == block.writeCode) check.awaitingReadBack = true;
      if (code != block.readCode || !check.awaitingReadBack) continue;
      check.awaitingReadBack = false;
      check.verified = true;
      check.difference = DifferenceText(check.written, block.copy);
      ++steps_;
      ShowStep(std::string("verified ") + block.name);
    }
  }

  void ShowStep(const std::string& label) { progress_.Show(label, steps_); }

  // "settings", "settings and calibration", "settings, calibration and regulation".
  std::string NameList(std::size_t first, std::size_t end) const {
    std::string text;
    for (std::size_t i = first; i < end; ++i) {
      if (i > first) text += i + 1 == end ? " and " : ", ";
      text += blocks_[i].name;
    }
    return text;
  }

  LinkState& state_;
  Conversation& link_;
  const std::array<ParameterBlock, 3> blocks_;
  std::array<Verification, 3> checks_;
  std::optional<std::size_t> writing_;  // the block whose write was placed last
  std::size_t written_ = 0;             // blocks written successfully, in order
  Progress progress_{"restore", 6};
  int steps_ = 0;
};

}  // namespace

// The three blocks as the polling cycle reads them after the start, saved with this run's
// connection settings.
int RunBackup(const Context& context) {
  LinkState& state = context.state;
  const std::array<ParameterBlock, 3> blocks = ParameterBlocks(state);
  std::vector<const ParameterBlock*> missing;
  for (const ParameterBlock& block : blocks) missing.push_back(&block);
  Conversation link = context.Talk();
  {
    Progress progress("backup", static_cast<int>(blocks.size()));
    progress.Show("reading", 0);
    link.OnResult([&](int code, int flag) {
      const auto read = std::find_if(missing.begin(), missing.end(),
                                     [code](const ParameterBlock* b) { return b->readCode == code; });
      if (flag != 1 || read == missing.end()) return;
      const std::string label = std::string("read ") + (*read)->name;
      missing.erase(read);
      progress.Show(label, static_cast<int>(blocks.size() - missing.size()));
    });
    Session session(state, context.events);
    session.Start();
    while (!missing.empty()) link.Next();
  }
  SaveBackupFile(state, context.options.file);
  std::cout << "saved settings, calibration and regulation to " << context.options.file << std::endl;
  return kExitSuccess;
}

int RunRestore(const Context& context) {
  LoadRestoreFile(context.state, context.options.file);
  CheckRestoreSet(context.state, context.options.file, context.options.force);
  Conversation link = context.Talk();
  // The blocks of the file make one record of the journal, closed once the session has stopped.
  JournalActionScope record(context.journal, JournalAction::Restore, context.options.file);
  Session session(context.state, context.events);
  Restore restore(context.state, link);
  try {
    session.Start();
    restore.WriteAll();
    restore.AwaitReadBacks();
  } catch (const CommandFailure& failure) {
    throw CommandFailure(failure.code(), failure.what() + restore.HoldingText());
  }
  session.Stop();
  const std::string differences = restore.Differences();
  if (!differences.empty()) throw CommandFailure(kExitWrongAnswer, "verify failed: " + differences);
  std::cout << "wrote and verified settings, calibration and regulation from " << context.options.file
            << std::endl;
  return kExitSuccess;
}

}  // namespace kvn::cli
