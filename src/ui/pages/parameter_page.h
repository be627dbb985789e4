// What every parameter page of the sheet shares: the shared state it works on, its controls placed
// from dialog units, edits that commit when they lose the focus, a right-click menu that commits
// the page's edits before it opens, and the marks of the fields the user changed.
//
// A tracked field knows what the controller last showed there. Once the user changes it, it is
// marked (a colour and a tooltip with the controller's value) until its block is written or the
// user reads the block again: a refresh from the controller leaves its text alone and stores it
// into the window copy again, and a commit takes only marked fields, so an untouched field keeps
// the copy's exact value. A page is its controls and its table of fields: it shows the block in
// RefreshFromBlock through the Show... calls and leaves the plumbing here.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "link/link_state.h"
#include "present/edit_fields.h"
#include "ui/main/dialog_units.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace kvn {

class CCommitCombo;
class CStateButton;

// A rectangle of a page template in dialog units: left, top, width, height.
struct DuRect {
  int x;
  int y;
  int width;
  int height;
};

// One item of a page's right-click menu; an item without text is a separator.
struct PageMenuItem {
  const char* text;
  std::function<void()> action;
};

enum class EditStyle { Plain, Centred, ReadOnly, DigitsOnly };

class CParameterPage : public QWidget {
  Q_OBJECT

 public:
  // Every page template is 447 x 399 dialog units.
  CParameterPage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                 const char* objectName, QWidget* parent = nullptr);

  // True once the page's controls exist and show its fields; refreshes before that only update
  // what the page keeps for them.
  bool controlsReady() const { return controlsReady_; }

  // Shows the page's block from its window copy: after a successful read of the block.
  virtual void RefreshFromBlock() {}
  // Shows everything a parameter file sets (the page's block and any connection setting it
  // shows) after a file has been loaded into the state.
  virtual void RefreshFromFile() { RefreshFromBlock(); }
  // Takes every changed edit into the shared state with its conversion and limits and shows back
  // what was stored; a refused text stays, marked, and stores nothing. Untouched edits are not
  // read at all.
  virtual void CommitEdits();

  // Whether a field that `writeCode` sends (any write for 0) is changed and not yet written.
  virtual bool HasUnwrittenChanges(int writeCode = 0) const;
  // The block `writeCode` sends has been written: its fields now show the controller's values.
  virtual void ClearMarks(int writeCode);
  // Before a read the user asked for: true when nothing changed would be lost, or the user agreed
  // to lose it (the marks are then cleared, so the read shows the controller's values).
  bool ConfirmRead(int writeCode);
  // After a parameter file has been loaded: nothing typed before it counts any more.
  void ClearAllMarks();
  // Whether a tracked control is changed.
  bool IsChanged(const QWidget* control) const;

 protected:
  LinkState& state() const { return state_; }
  MessageSink& messages() const { return messages_; }
  const DialogUnits& units() const { return units_; }
  QRect Pixels(const DuRect& rect) const;

  QLabel* AddLabel(const char* text, const DuRect& rect, Qt::Alignment alignment = Qt::AlignLeft);
  QGroupBox* AddGroup(const char* title, const DuRect& rect);
  // An etched line; a rectangle one unit wide is vertical, one unit high horizontal.
  QFrame* AddLine(const DuRect& rect);
  // An edit that commits the page's edits when it loses the focus.
  QLineEdit* AddEdit(const char* name, const DuRect& rect, EditStyle style = EditStyle::Plain);
  // An edit with no handler of its own: its text reaches the state at the next commit.
  QLineEdit* AddPassiveEdit(const char* name, const DuRect& rect,
                            EditStyle style = EditStyle::Plain);
  QPushButton* AddButton(const char* name, const char* text, const DuRect& rect,
                         const std::function<void()>& onClick);
  QCheckBox* AddCheckBox(const char* name, const char* text, const DuRect& rect,
                         const std::function<void()>& onClick = {});
  QRadioButton* AddRadioButton(const char* name, const char* text, const DuRect& rect,
                               const std::function<void()>& onClick);
  // A flat "0"/"1"(/"X") button; onClick runs after the state has advanced.
  CStateButton* AddStateButton(const char* name, int stateCount, const DuRect& rect,
                               const std::function<void()>& onClick);
  // A drop-down list of `items`; onCommit gets the item when the list closes or loses the focus.
  CCommitCombo* AddComboBox(const char* name, const std::vector<std::string>& items,
                            const DuRect& rect, const std::function<void(int)>& onCommit);

  // Makes `edit` a tracked field: `commit` takes its text into the state. A field with writeCode 0
  // is the tool's own (not the controller's): it is committed and never counts as unwritten.
  using EditCommit = std::function<FieldOutcome(const std::string&)>;
  void TrackEdit(QLineEdit* edit, const char* label, int writeCode, EditCommit commit);
  // A button, check box or drop-down list as a tracked field: `shown` is its value as text,
  // `apply` stores what it shows into the state again after a refresh.
  void TrackControl(QWidget* control, const char* label, int writeCode,
                    std::function<std::string()> shown, std::function<void()> apply);
  // Show the controller's value in a field; a changed field keeps what the user made of it.
  void ShowControllerText(QLineEdit* edit, const std::string& text);
  void ShowControllerState(CStateButton* button, int state);
  void ShowControllerCheck(QCheckBox* box, bool checked);
  void ShowControllerItem(QComboBox* box, int item);
  // After a refresh: the changed fields go into the window copy again, so that it holds what the
  // page shows.
  void KeepChangedFields();
  // Commits, then refuses a write of `writeCode` with a message naming the first refused field.
  bool CommitForWrite(int writeCode);

  void SetContextMenu(const std::vector<PageMenuItem>& items);
  // Hands a command code to the engine; the main window shows its result.
  void PlaceCommand(int code);
  // Called by the page once its controls exist and show its fields.
  void MarkControlsReady() { controlsReady_ = true; }

  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TrackedField {
    QWidget* control = nullptr;
    std::string label{};
    int writeCode = 0;
    EditCommit commit{};                   // edits
    std::function<std::string()> shown{};  // other controls
    std::function<void()> apply{};         // other controls
    std::string controllerValue{};
    bool changed = false;
    std::optional<std::string> refusedRange{};
    // What the field showed when its block was committed for a write: a good write confirms
    // that value, not a text typed while the write was on the line.
    std::optional<std::string> committedForWrite{};
  };

  QLineEdit* MakeEdit(const char* name, const DuRect& rect, EditStyle style);
  TrackedField* Find(const QWidget* control);
  const TrackedField* Find(const QWidget* control) const;
  std::string ShownValue(const TrackedField& field) const;
  void UserChanged(TrackedField& field);
  void CommitField(TrackedField& field);
  void Unmark(TrackedField& field);
  void ForgetCommits();
  void Paint(const TrackedField& field);

  LinkState& state_;
  MessageSink& messages_;
  const DialogUnits units_;
  QMenu* contextMenu_ = nullptr;
  bool controlsReady_ = false;
  std::vector<TrackedField> fields_;
};

}  // namespace kvn
