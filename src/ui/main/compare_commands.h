// File → "Сравнить с файлом..." and "Сравнить два файла...": the comparison dialog over the
// controller's blocks (read first where they have not been) or over two files, and the write of
// the fields chosen there: each block built from the controller's values and the chosen fields,
// only the blocks that change written, one after another, then read back and checked. The writes
// make one record of the journal, however they end.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <optional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "link/link_state.h"
#include "present/param_compare.h"
#include "ui/dialogs/compare_dlg.h"

namespace kvn {

class CPMXDlg;

class CompareCommands : public QObject {
  Q_OBJECT

 public:
  CompareCommands(CPMXDlg& window, LinkState& state, MessageSink& messages);

  // The menu's commands: they ask for the files.
  void CompareWithFile();
  void CompareTwoFiles();
  // The same with the files given.
  void CompareWithFile(const std::string& path);
  void CompareFiles(const std::string& first, const std::string& second);

  // The dialog shown last, while it is open.
  CCompareDlg* dialog() const { return dialog_; }

 private:
  // Stopping: cancelled while a write was placed; its result, which the engine still brings,
  // closes the journal's record.
  enum class Step { Idle, ReadingBlocks, Writing, ReadingBack, Stopping };

  void OnResult(int code, int flag);
  std::optional<ParameterSet> ReadFile(const std::string& path);
  // The blocks as the engine last read them; the connection fields of the file, which the
  // controller does not hold.
  ParameterSet ControllerSet() const;
  // Of settings, calibration and regulation, how many the engine has read since it started.
  int BlocksRead() const;
  bool AllBlocksRead() const;
  void ShowControllerComparison();
  void WriteChosen(const std::vector<std::string>& keys);
  void WriteNextBlock();
  void CheckReadBack();
  void Finish(const std::string& outcome);
  void Cancel();
  void OnEngineStarted();
  void EndJournalAction();
  void ShowProgress(const char* text, int steps);
  void StepProgress();
  void CloseProgress();

  CPMXDlg& window_;
  LinkState& state_;
  MessageSink& messages_;
  QPointer<CCompareDlg> dialog_;
  QPointer<QProgressDialog> progress_;

  Step step_ = Step::Idle;
  ParameterSet file_;
  std::string filePath_;
  ParameterSet built_;
  std::size_t chosenFields_ = 0;
  std::vector<BlockKind> toWrite_;    // not yet written, in order
  std::vector<BlockKind> written_;    // written successfully
  std::vector<BlockKind> toReadBack_; // written, read back not yet seen
  bool journalAction_ = false;        // this write's record is open in the journal
};

}  // namespace kvn
