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
#include "kvnctl/block_fields.h"
#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/file_check.h"
#include "kvnctl/parameter_reads.h"
#include "kvnctl/progress.h"
#include "kvnctl/session.h"
#include "link/commands.h"
#include "present/format.h"
#include "present/param_compare.h"

namespace kvn::cli {
namespace {

// A parameter block as the link moves it: its write and read, its window copy and the send
// buffer it is written from.
struct ParameterBlock {
  BlockKind kind;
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
      {BlockKind::Settings, "settings", CMD_WriteSettings, CMD_ReadSettings, BytesOf(state.settingsCopy),
       BytesOf(state.settingsTx)},
      {BlockKind::Calibration, "calibration", CMD_WriteCalibrate, CMD_ReadCalibrate, BytesOf(state.calibrationCopy),
       BytesOf(state.calibrationTx)},
      {BlockKind::Regulation, "regulation", CMD_WriteRegulate, CMD_ReadRegulate, BytesOf(state.regulationCopy),
       BytesOf(state.regulationTx)},
  }};
}

std::string DifferenceText(std::span<const std::byte> written, std::span<const std::byte> read) {
  const auto [at, _] = std::mismatch(written.begin(), written.end(), read.begin());
  if (at == written.end()) return {};
  return Sprintf("the %zu-byte block read back differs from the file at byte %td", written.size(),
                 at - written.begin());
}

// What a restore that stopped before its first write leaves behind.
constexpr const char* kNothingWrittenText = "; nothing was written to the controller";

// The file as a parameter set of its own, for comparing and restoring: only an existing file is
// read (a missing one is never created), and its connection fields never replace this run's.
ParameterSet ReadFileSet(const std::string& path) {
  RequireReadableFile(path);
  ParameterSet set;
  const FileOutcome outcome = ReadParameterFile(path, set);
  switch (outcome.fault) {
    case FileFault::None: break;
    case FileFault::Missing:
    case FileFault::CannotRead:
      throw CommandFailure(kExitUsage, "cannot read " + path + ": " + outcome.error.message());
    case FileFault::WrongLength:
      throw CommandFailure(kExitUsage, Sprintf("%s has %zu bytes, a parameter file has %zu", path.c_str(),
                                               outcome.length, kParamFileSize));
  }
  return set;
}

// The blocks to write go into the window copies, which the writes send from.
void PutIntoCopies(LinkState& state, const ParameterSet& set) {
  state.settingsCopy = set.settings;
  state.calibrationCopy = set.calibration;
  state.regulationCopy = set.regulation;
}

// A set the pages could not have made is written only when the user says so: listed and refused,
// or listed as a warning under --force.
void CheckRestoreSet(const ParameterSet& set, const std::string& path, bool force) {
  const FieldProblems problems = CheckParameterBlocks(set.calibration, set.settings, set.regulation);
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
  // Writes `kinds` of the blocks, in the order the file's blocks go to the controller in.
  Restore(LinkState& state, Conversation& link, const std::vector<BlockKind>& kinds)
      : state_(state), link_(link), checks_(kinds.size()), progress_("restore", 2 * static_cast<int>(kinds.size())) {
    for (const ParameterBlock& block : ParameterBlocks(state)) {
      if (std::find(kinds.begin(), kinds.end(), block.kind) != kinds.end()) blocks_.push_back(block);
    }
    // Taken now: a re-read after a failed exchange refreshes the copies while the writes go on.
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      checks_[i].written.assign(blocks_[i].copy.begin(), blocks_[i].copy.end());
    }
    link_.OnResult([this](int code, int flag) { OnResult(code, flag); });
  }

  // "settings and regulation"
  std::string Names() const { return NameList(0, blocks_.size()); }

  // Writes the blocks one after another, each once the previous one has succeeded.
  void WriteAll() {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const ParameterBlock& block = blocks_[i];
      {
        std::lock_guard lock(state_.linkLock);
        std::copy(checks_[i].written.begin(), checks_[i].written.end(), block.tx.begin());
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
    if (!writing_) return kNothingWrittenText;
    if (written_ == blocks_.size()) {
      return blocks_.size() == 3 ? "; the controller holds all three blocks from the file"
                                 : "; the controller holds " + Names() + " from the file";
    }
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
  std::vector<ParameterBlock> blocks_;
  std::vector<Verification> checks_;
  std::optional<std::size_t> writing_;  // the block whose write was placed last
  std::size_t written_ = 0;             // blocks written successfully, in order
  Progress progress_;
  int steps_ = 0;
};

}  // namespace

// The three blocks as the polling cycle reads them after the start, saved with this run's
// connection settings.
int RunBackup(const Context& context) {
  LinkState& state = context.state;
  Conversation link = context.Talk();
  {
    Session session(state, context.events);
    session.Start();
    AwaitParameterBlocks(link, "backup");
  }
  SaveBackupFile(state, context.options.file);
  std::cout << "saved settings, calibration and regulation to " << context.options.file << std::endl;
  return kExitSuccess;
}

namespace {

// The block fields in which the file differs from the controller, limited to those --only names.
FieldDifferences FieldsToRestore(const ParameterSet& controller, const ParameterSet& file,
                                 const std::vector<std::string>& only) {
  FieldDifferences fields;
  for (FieldDifference& field : CompareParameterSets(controller, file)) {
    if (field.home == FieldHome::Connection) continue;
    const bool chosen = only.empty() || std::any_of(only.begin(), only.end(), [&field](const std::string& s) {
                          return FieldMatches(field, s);
                        });
    if (chosen) fields.push_back(std::move(field));
  }
  return fields;
}

// restore --dry-run and --only: the controller's blocks first, then only what differs and was
// chosen, each block built from the controller's values and the chosen fields of the file.
int RestoreChosenFields(const Context& context) {
  const Options& options = context.options;
  for (const std::string& selector : options.only) {
    if (!KnownSelector(selector))
      throw CommandFailure(kExitUsage, "--only " + selector + " names no page, group or field");
  }
  const ParameterSet file = ReadFileSet(options.file);
  LinkState& state = context.state;
  Conversation link = context.Talk();
  // The chosen fields make one record of the journal, with the controller's values read first.
  JournalActionScope record(context.journal, JournalAction::Restore, options.file);
  Session session(state, context.events);
  session.Start();
  AwaitParameterBlocks(link, "restore");
  const ParameterSet controller = ParameterSetOf(state);
  const FieldDifferences fields = FieldsToRestore(controller, file, options.only);
  std::cout << DifferencesText(fields, std::string(kControllerSide), options.file) << std::flush;
  if (options.dryRun) {
    session.Stop();
    std::cout << "dry run: nothing written" << std::endl;
    return kExitSuccess;
  }

  std::vector<std::string> keys;
  for (const FieldDifference& field : fields) keys.push_back(field.key);
  const ParameterSet built = WithChosenFields(controller, file, keys);
  const std::vector<BlockKind> blocks = ChangedBlocks(controller, built);
  if (blocks.empty()) {
    session.Stop();
    std::cout << "nothing to write: the controller holds these fields already" << std::endl;
    return kExitSuccess;
  }
  CheckRestoreSet(built, options.file, options.force);
  PutIntoCopies(state, built);
  Restore restore(state, link, blocks);
  try {
    restore.WriteAll();
    restore.AwaitReadBacks();
  } catch (const CommandFailure& failure) {
    throw CommandFailure(failure.code(), failure.what() + restore.HoldingText());
  }
  session.Stop();
  const std::string differences = restore.Differences();
  if (!differences.empty()) throw CommandFailure(kExitWrongAnswer, "verify failed: " + differences);
  std::cout << "wrote and verified " << restore.Names() << " (" << fields.size() << " fields) from "
            << options.file << std::endl;
  return kExitSuccess;
}

}  // namespace

// The whole file: all three blocks are written, whether the controller holds them already or not.
// The controller's blocks are read first, so that the journal's one record names the fields the
// writes change, old and new; a file the controller holds already changes none.
int RunRestore(const Context& context) {
  const Options& options = context.options;
  if (options.dryRun || !options.only.empty()) return RestoreChosenFields(context);
  const ParameterSet file = ReadFileSet(options.file);
  CheckRestoreSet(file, options.file, options.force);
  LinkState& state = context.state;
  Conversation link = context.Talk();
  // The blocks of the file make one record of the journal, closed once the session has stopped.
  JournalActionScope record(context.journal, JournalAction::Restore, options.file);
  Session session(state, context.events);
  try {
    session.Start();
    AwaitParameterBlocks(link, "restore");
  } catch (const CommandFailure& failure) {
    throw CommandFailure(failure.code(), std::string(failure.what()) + kNothingWrittenText);
  }
  PutIntoCopies(state, file);
  Restore restore(state, link, {BlockKind::Settings, BlockKind::Calibration, BlockKind::Regulation});
  try {
    restore.WriteAll();
    restore.AwaitReadBacks();
  } catch (const CommandFailure& failure) {
    throw CommandFailure(failure.code(), failure.what() + restore.HoldingText());
  }
  session.Stop();
  const std::string differences = restore.Differences();
  if (!differences.empty()) throw CommandFailure(kExitWrongAnswer, "verify failed: " + differences);
  std::cout << "wrote and verified settings, calibration and regulation from " << options.file << std::endl;
  return kExitSuccess;
}

// Two parameter sets side by side. The controller holds only the blocks: against it, the
// connection fields of a file are not compared.
int RunDiff(const Context& context) {
  const Options& options = context.options;
  std::optional<ParameterSet> sets[2];
  for (int i = 0; i < 2; ++i) {
    if (options.sides[i] != kControllerSide) sets[i] = ReadFileSet(options.sides[i]);
  }
  const bool withController = !sets[0] || !sets[1];
  if (withController) {
    Conversation link = context.Talk();
    Session session(context.state, context.events);
    try {
      session.Start();
      AwaitParameterBlocks(link, "diff");
    } catch (const CommandFailure& failure) {
      // Exit code 1 says the sets differ: a wrong answer on the line is a link error here.
      if (failure.code() != kExitWrongAnswer) throw;
      throw CommandFailure(kExitNoAnswer, failure.what());
    }
    session.Stop();
    for (std::optional<ParameterSet>& set : sets) {
      if (!set) set = ParameterSetOf(context.state);
    }
  }
  FieldDifferences differences;
  for (FieldDifference& field : CompareParameterSets(*sets[0], *sets[1])) {
    if (!withController || field.home != FieldHome::Connection) differences.push_back(std::move(field));
  }
  if (options.json) {
    Json list = Json::array();
    for (const FieldDifference& field : differences) {
      list.push_back({{"key", field.key},
                      {"page", field.page},
                      {"group", field.group},
                      {"label", field.label},
                      {"unit", field.unit},
                      {"first", field.first},
                      {"second", field.second},
                      {"unitSpecific", field.unitSpecific}});
    }
    std::cout << Json{{"first", options.sides[0]}, {"second", options.sides[1]},
                      {"equal", differences.empty()}, {"differences", list}}
                     .dump(2)
              << std::endl;
  } else {
    std::cout << DifferencesText(differences, options.sides[0], options.sides[1]) << std::flush;
  }
  return differences.empty() ? kExitSuccess : kExitDiffer;
}

}  // namespace kvn::cli
