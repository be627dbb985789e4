// The program's main window: live views of the controller on the left, the parameter sheet on
// the right, the menu, and the poll line. It owns the link engine's life and its 10 ms tick, turns
// menu commands into command codes, and shows every result the engine posts.
#pragma once

#include <QDialog>
#include <QIcon>
#include <array>
#include <memory>
#include <optional>

#include "app/messages.h"
#include "link/engine.h"
#include "link/link_state.h"
#include "link/tick_clock.h"
#include "present/outputs.h"
#include "present/poll_line.h"
#include "ui/main/dialog_units.h"
#include "ui/main/file_commands.h"
#include "ui/main/link_events.h"

class QFrame;
class QLabel;
class QScrollArea;

namespace kvn {

class CJournalDlg;
class CPMXSheet;
class CompareCommands;
class ControllerJournal;
class MainMenu;
class MonitorWindow;
class ReportCommands;
class ReportList;
class TrendRecorder;
class WriteReports;

class CPMXDlg : public QDialog {
  Q_OBJECT

 public:
  // Builds the window and starts the engine; results arrive once the event loop runs.
  CPMXDlg(LinkState& state, MessageSink& messages, QWidget* parent = nullptr);
  ~CPMXDlg() override;

  // The tick first, then the engine thread; false when the thread cannot be created.
  bool StartLinkEngine();
  // The tick first, then waits until the engine has closed the port; a flash transfer under way
  // ends there, since its results will not come.
  void StopLinkEngine();

  // The controller is the built-in simulator: the title says so.
  void MarkSimulated();

  CPMXSheet* sheet() const { return sheet_; }
  // The trend history and the status log, fed by every status read the window copies.
  TrendRecorder* trends() const { return trends_; }
  // Shows the traffic monitor, made at its first showing; it records from then on while the
  // window lives, shown or not.
  void OpenMonitor();
  MonitorWindow* monitor() const { return monitor_; }
  // "Журнал записей", made at its first showing and read afresh at every showing.
  void OpenJournal();
  CJournalDlg* journalDialog() const { return journalDialog_; }
  // Where every change this window makes to the controller is recorded.
  ControllerJournal& journal() const { return *journal_; }
  // File → "Сравнить с файлом..." and "Сравнить два файла...".
  CompareCommands* compare() const { return compare_; }

  // The commissioning report of the File menu.
  ReportCommands* reports() const { return reports_; }

 public slots:
  // Every way of closing the window ends here: the engine stops before the window is gone.
  // During a flash transfer the user is asked first; the transfer then ends with the command on
  // the line.
  void done(int result) override;

 signals:
  // A link result has been handled; the views show it.
  void resultHandled(int code, int flag);
  // The engine thread has been started, at opening or on a new port choice.
  void engineStarted();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void BuildControls();
  void BuildOutputIndicators();
  void BuildPollLine();
  QLabel* AddLabel(const char* text, const QRect& rect, Qt::Alignment alignment = Qt::AlignLeft);
  QLabel* PlaceLabel(QLabel* label, const QRect& rect, Qt::Alignment alignment = Qt::AlignLeft);
  void PlaceSheet();
  void InitStatusList();
  void InitChannelList();
  void InitInputList();

  void OnCommand(int command);
  void Place(int code);
  void PlaceAsked(int code, const char* question);
  // Before a leave (close, open a file, another port): true when nothing changed is unwritten or
  // the user agreed to lose it.
  bool AgreeToDropChanges();
  void ShowParameterFile();
  void ShowAbout();
  void ChoosePort();
  void SearchDevice();
  void TakeFoundAddress();
  // Every change this window makes to the controller goes into the journal; a journal that cannot
  // be written is said once and never stops a write.
  void StartJournal(const char* program);
  void OnLoadRunning(bool running);

  void OnLinkResult(int code, int flag);
  void DoResultWork(ResultWork work);
  void ShowCommand(int code, const char* name);
  void CountReply();
  void CountLinkError();
  void ShowFailureReason(const std::string& reason);
  void UpdateStatusView();
  void ShowNoReadings();
  void ShowPortNotOpen();
  void ForgetBlocksAfterRestart();
  void ShowVersion();

  LinkState& state_;
  MessageSink& messages_;
  const DialogUnits du_;
  const std::array<QIcon, 4> images_;
  FileCommands files_;
  LinkEventPoster poster_;
  LinkEngine engine_;
  // The engine's 10 ms ticks, read off the steady clock rather than delivered by a QTimer or a
  // thread: the engine wakes only when its wait ends, the event loop not at all.
  TickClock tick_{state_};

  QWidget* client_ = nullptr;
  std::unique_ptr<MainMenu> menu_;
  TrendRecorder* trends_ = nullptr;
  // A child of the window: it goes with the window.
  MonitorWindow* monitor_ = nullptr;
  CompareCommands* compare_ = nullptr;  // a child of the window
  ReportCommands* reports_ = nullptr;
  CPMXSheet* sheet_ = nullptr;
  QScrollArea* sheetArea_ = nullptr;
  ReportList* statusList_ = nullptr;
  ReportList* channelList_ = nullptr;
  ReportList* inputList_ = nullptr;
  std::array<QLabel*, kOutputCount> outputs_{};
  QLabel* alarmLine_ = nullptr;
  QLabel* versionLine_ = nullptr;
  QLabel* commandLabel_ = nullptr;
  QLabel* replyCounter_ = nullptr;
  QLabel* linkErrorCounter_ = nullptr;
  QLabel* failureReason_ = nullptr;  // why the last exchange failed, until the next good one
  QLabel* writeStatus_ = nullptr;
  std::unique_ptr<WriteReports> writes_;
  std::unique_ptr<ControllerJournal> journal_;
  bool journalFailureShown_ = false;
  CJournalDlg* journalDialog_ = nullptr;
  QFrame* divider_ = nullptr;
  QFrame* pollDivider_ = nullptr;

  int replyCount_ = 0;
  int linkErrorCount_ = 0;
  int shownCommand_ = 0;
  bool simulated_ = false;
  bool statusShown_ = false;  // a good status read since the engine started
  // The calibration copy holds a block read from a controller, not only a file's or zeros.
  bool calibrationShown_ = false;
  // What the status and input lists were last built from; none while they show no readings.
  struct ShownReadings {
    StatusBlock status;
    RegulationBlock regulation;
  };
  std::optional<ShownReadings> shownReadings_;
};

}  // namespace kvn
