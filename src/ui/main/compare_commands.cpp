/*
 * Runs two comparisons: two files side by side, or a file against the controller's settings,
 * calibration and regulation blocks, reading those blocks first when the engine has not read them
 * all. From the controller comparison the user may write chosen fields back. The blocks that
 * change are written one at a time, each good write is read back, and the written blocks are then
 * checked against what was built. step_ holds the progress and is advanced by the window's
 * resultHandled signal. Blocks pass to and from the engine through LinkState under its linkLock,
 * and one journal record spans a write run however it ends.
 */
#include "ui/main/compare_commands.h"

#include <QFile>
#include <QFileDialog>
#include <QProgressDialog>
#include <algorithm>
#include <mutex>
#include <utility>

#include "app/controller_journal.h"
#include "app/param_file.h"
#include "link/commands.h"
#include "present/compare_texts.h"
#include "present/field_texts.h"
#include "ui/dialogs/compare_dlg.h"
#include "ui/main/pmx_dlg.h"
#include "ui/pages/pmx_sheet.h"

namespace kvn {
namespace {

// Settings, calibration and regulation.
constexpr int kParameterBlocks = 3;

QString Text(const char* text) { return QString::fromUtf8(text); }
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Both commands offer .sav files first, with all files as the alternative; an empty result means
// the user cancelled.
QString AskForFile(QWidget* owner, const char* title) {
  return QFileDialog::getOpenFileName(owner, Text(title), QString(),
                                      QStringLiteral("KVN save (*.sav);;All Files (*.*)"));
}

// Only the fields the controller holds: against it, a file's connection fields are not compared.
FieldDifferences BlockFields(FieldDifferences all) {
  // Takes the list by value, so the filtering happens on a copy and drops only fields whose home
  // is Connection.
  std::erase_if(all, [](const FieldDifference& field) { return field.home == FieldHome::Connection; });
  return all;
}

template <typename Block>
void PutBlock(LinkState& state, const Block& from, Block& tx) {
  // The copy into the send block is made under linkLock, the same lock ControllerSet takes for the
  // received blocks, so no other holder of the lock sees the block half replaced.
  std::lock_guard lock(state.linkLock);
  tx = from;
}

}  // namespace

// Parented to the window, so Qt deletes this object with it; results and engine restarts both
// arrive as the window's signals.
CompareCommands::CompareCommands(CPMXDlg& window, LinkState& state, MessageSink& messages)
    : QObject(&window), window_(window), state_(state), messages_(messages) {
  connect(&window_, &CPMXDlg::resultHandled, this, &CompareCommands::OnResult);
  connect(&window_, &CPMXDlg::engineStarted, this, &CompareCommands::OnEngineStarted);
}

void CompareCommands::CompareWithFile() {
  const QString path = AskForFile(&window_, "Сравнить с файлом...");
  if (!path.isEmpty()) CompareWithFile(LocalPath(path));
}

void CompareCommands::CompareTwoFiles() {
  const QString first = AskForFile(&window_, "Сравнить два файла...");
  if (first.isEmpty()) return;
  // The second file is asked for only after a first was chosen; cancelling either one shows
  // nothing.
  const QString second = AskForFile(&window_, kSecondFileTitle);
  if (!second.isEmpty()) CompareFiles(LocalPath(first), LocalPath(second));
}

std::optional<ParameterSet> CompareCommands::ReadFile(const std::string& path) {
  ParameterSet set;
  const FileOutcome outcome = ReadParameterFile(path, set);
  if (outcome.fault == FileFault::None) return set;
  messages_.showMessage(FileFaultText(outcome.fault, path));
  return std::nullopt;
}

// Stops at the first file that fails to read, after ReadFile has shown its message. Unlike the
// controller comparison, this dialog gets an empty write callback.
void CompareCommands::CompareFiles(const std::string& first, const std::string& second) {
  const std::optional<ParameterSet> a = ReadFile(first);
  if (!a) return;
  const std::optional<ParameterSet> b = ReadFile(second);
  if (!b) return;
  auto* dialog = new CCompareDlg(first, second, messages_, {}, &window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->ShowDifferences(CompareParameterSets(*a, *b));
  dialog_ = dialog;
  dialog->show();
}

void CompareCommands::CompareWithFile(const std::string& path) {
  // Ignored while a read or write is under way, so file_ and built_ are not replaced mid-run.
  if (step_ != Step::Idle) return;
  const std::optional<ParameterSet> file = ReadFile(path);
  if (!file) return;
  file_ = *file;
  filePath_ = path;
  if (AllBlocksRead()) {
    ShowControllerComparison();
    return;
  }
  // The engine reads every block not yet read at its next poll.
  step_ = Step::ReadingBlocks;
  ShowProgress(kReadingBlocksText, kParameterBlocks);
  // The bar starts at the blocks already read: 2 of 3, for example, when only regulation is
  // outstanding. OnResult raises it as the rest arrive.
  progress_->setValue(BlocksRead());
}

int CompareCommands::BlocksRead() const {
  // Each flag counts as 0 or 1, so the sum runs from 0 to 3; settings and regulation read, for
  // example, gives 2.
  return static_cast<int>(state_.settingsRead) + state_.calibrationRead + state_.regulationRead;
}

bool CompareCommands::AllBlocksRead() const { return BlocksRead() == kParameterBlocks; }

ParameterSet CompareCommands::ControllerSet() const {
  // Starts from the file's set, so every field the three blocks do not carry is the file's own
  // value.
  ParameterSet set = file_;
  std::lock_guard lock(state_.linkLock);
  set.settings = state_.settingsRx;
  set.calibration = state_.calibrationRx;
  set.regulation = state_.regulationRx;
  return set;
}

void CompareCommands::ShowControllerComparison() {
  // Only one comparison dialog is kept: an earlier one is closed before the new one takes dialog_.
  if (dialog_ != nullptr) dialog_->close();
  auto* dialog = new CCompareDlg(kControllerName, filePath_, messages_,
                                 [this](const std::vector<std::string>& keys) { WriteChosen(keys); }, &window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->ShowDifferences(BlockFields(CompareParameterSets(ControllerSet(), file_)));
  dialog_ = dialog;
  dialog->show();
}

void CompareCommands::WriteChosen(const std::vector<std::string>& keys) {
  // Refused while another step runs, or once the dialog has closed.
  if (step_ != Step::Idle || dialog_ == nullptr) return;
  if (keys.empty()) {
    messages_.showMessage(kNothingChosenText);
    return;
  }
  const ParameterSet controller = ControllerSet();
  // built_ is the controller's set with the chosen fields taken from the file. Only blocks where
  // it differs from the controller are written, so chosen fields that already match write nothing.
  built_ = WithChosenFields(controller, file_, keys);
  toWrite_ = ChangedBlocks(controller, built_);
  if (toWrite_.empty()) {
    messages_.showMessage(kNothingToWriteText);
    return;
  }
  if (!messages_.askOkCancel(WriteChosenQuestion(keys.size(), toWrite_))) return;
  // The pages show what the controller holds once the blocks are read back.
  CPMXSheet* sheet = window_.sheet();
  if (sheet->HasUnwrittenChanges()) {
    // Declining keeps the page edits and writes nothing.
    if (!messages_.askOkCancel(kUnwrittenChangesText)) return;
    sheet->DropChanges();
  }
  chosenFields_ = keys.size();
  written_.clear();
  toReadBack_.clear();
  step_ = Step::Writing;
  // Each block takes two steps, its write and its read-back; two blocks, for example, give a range
  // of 0 to 4.
  ShowProgress(kWritingChosenText, 2 * static_cast<int>(toWrite_.size()));
  // The blocks make one record of the journal. A flash transfer under way is an action of its
  // own, whose record stays open: the write is refused then and sends nothing.
  journalAction_ = !state_.TransferActive();
  // journalAction_ records whether this run opened the record, so EndJournalAction closes only a
  // record it opened.
  if (journalAction_) window_.journal().BeginAction(JournalAction::Restore, filePath_);
  WriteNextBlock();
}

void CompareCommands::WriteNextBlock() {
  // Only the front of toWrite_ is placed. The next one is placed from OnResult after this one
  // succeeds, so one write is outstanding at a time.
  const BlockKind block = toWrite_.front();
  switch (block) {
    case BlockKind::Settings: PutBlock(state_, built_.settings, state_.settingsTx); break;
    case BlockKind::Calibration: PutBlock(state_, built_.calibration, state_.calibrationTx); break;
    case BlockKind::Regulation: PutBlock(state_, built_.regulation, state_.regulationTx); break;
    case BlockKind::Status:
    case BlockKind::Version: break;
  }
  // Refused only while a flash transfer runs.
  if (!state_.PlaceCommand(WriteCodeOf(block))) Finish(WriteStoppedText(written_, block));
}

void CompareCommands::OnResult(int code, int flag) {
  switch (step_) {
    case Step::Idle: return;
    case Step::ReadingBlocks:
      if (progress_ != nullptr) progress_->setValue(BlocksRead());
      if (!AllBlocksRead()) return;
      step_ = Step::Idle;
      CloseProgress();
      ShowControllerComparison();
      return;
    case Step::Writing: {
      const BlockKind block = toWrite_.front();
      // An error result whose flag is this block's write code ends the run, naming the blocks
      // written before it.
      if (code == CMD_ErrorSIO && flag == WriteCodeOf(block)) {
        Finish(WriteStoppedText(written_, block));
        return;
      }
      // Any other code, or this code with a flag other than 1, is not this write's answer and is
      // ignored.
      if (code != WriteCodeOf(block) || flag != 1) return;
      // A good write clears the block's read flag: the engine reads it back at its next poll.
      written_.push_back(block);
      toReadBack_.push_back(block);
      toWrite_.erase(toWrite_.begin());
      StepProgress();
      if (!toWrite_.empty()) {
        WriteNextBlock();
      } else {
        step_ = Step::ReadingBack;
      }
      return;
    }
    case Step::ReadingBack: break;
    case Step::Stopping:
      // Either answer to the placed write, error or success, closes the record. The front block is
      // still the placed one, because Cancel removes nothing from toWrite_.
      if ((code == CMD_ErrorSIO && flag == WriteCodeOf(toWrite_.front())) ||
          (code == WriteCodeOf(toWrite_.front()) && flag == 1)) {
        step_ = Step::Idle;
        EndJournalAction();
      }
      return;
  }
  // Reads of written blocks count from their write on, in the writing step as well.
  const auto read = std::find_if(toReadBack_.begin(), toReadBack_.end(),
                                 [code](BlockKind block) { return ReadCodeOf(block) == code; });
  // Only a good read (flag 1) of a block still awaited counts. Each block is removed once, so a
  // repeated read does not step the progress twice.
  if (flag != 1 || read == toReadBack_.end()) return;
  toReadBack_.erase(read);
  StepProgress();
  if (toReadBack_.empty()) CheckReadBack();
}

void CompareCommands::CheckReadBack() {
  const ParameterSet held = ControllerSet();
  FieldDifferences wrong;
  // Only mismatches in written blocks count; a block that was not written was never sent, so a
  // difference there is not this write's.
  for (FieldDifference& field : BlockFields(CompareParameterSets(built_, held))) {
    const bool writtenBlock = std::any_of(written_.begin(), written_.end(), [&field](BlockKind block) {
      return (block == BlockKind::Settings && field.home == FieldHome::Settings) ||
             (block == BlockKind::Calibration && field.home == FieldHome::Calibration) ||
             (block == BlockKind::Regulation && field.home == FieldHome::Regulation);
    });
    if (writtenBlock) wrong.push_back(std::move(field));
  }
  Finish(wrong.empty() ? WriteVerifiedText(chosenFields_) : ReadBackDiffersText(wrong));
}

void CompareCommands::Finish(const std::string& outcome) {
  // step_ goes idle first, so a result arriving while the message holds the event loop is ignored.
  step_ = Step::Idle;
  // The record before the message, which holds the event loop while it is shown.
  EndJournalAction();
  CloseProgress();
  if (dialog_ != nullptr) {
    dialog_->ShowOutcome(outcome);
    // The dialog is refreshed against the blocks as now read, so fields written successfully no
    // longer show as differing.
    dialog_->ShowDifferences(BlockFields(CompareParameterSets(ControllerSet(), file_)));
  }
  messages_.showMessage(outcome);
}

void CompareCommands::ShowProgress(const char* text, int steps) {
  CloseProgress();
  auto* progress = new QProgressDialog(Text(text), Text(kCancelButton), 0, steps, &window_);
  progress->setObjectName(QStringLiteral("compareProgress"));
  // The progress dialog is window-modal and shows at once. It neither closes nor resets at the
  // maximum, so only CloseProgress or the user's cancel ends it.
  progress->setWindowModality(Qt::WindowModal);
  progress->setMinimumDuration(0);
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  progress->setAttribute(Qt::WA_DeleteOnClose);
  connect(progress, &QProgressDialog::canceled, this, &CompareCommands::Cancel);
  progress_ = progress;
  progress->setValue(0);
  progress->show();
}

// Cancelling stops the waiting and places no more blocks; a write already placed is the engine's
// to finish, and the journal's record waits for its result.
void CompareCommands::Cancel() {
  CloseProgress();
  // During writing, the placed write may still bring a result, so the step becomes Stopping and
  // the record waits for it. From any other step, the record ends now.
  if (step_ == Step::Writing) {
    step_ = Step::Stopping;
    return;
  }
  step_ = Step::Idle;
  EndJournalAction();
}

// A new link brings no result of a write placed on the old one.
void CompareCommands::OnEngineStarted() {
  if (step_ != Step::Stopping) return;
  step_ = Step::Idle;
  EndJournalAction();
}

void CompareCommands::EndJournalAction() {
  // std::exchange clears the flag and returns its old value, so the record is ended at most once
  // however many paths reach here.
  if (std::exchange(journalAction_, false)) window_.journal().EndAction();
}

void CompareCommands::StepProgress() {
  if (progress_ != nullptr) progress_->setValue(progress_->value() + 1);
}

void CompareCommands::CloseProgress() {
  if (progress_ == nullptr) return;
  disconnect(progress_, nullptr, this, nullptr);  // a close is no cancel
  // The dialog deletes itself on close, as set in ShowProgress; the null pointer then marks that
  // no progress is shown.
  progress_->close();
  progress_ = nullptr;
}

}  // namespace kvn
