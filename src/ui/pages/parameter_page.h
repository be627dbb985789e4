// What every parameter page of the sheet shares: the shared state it works on, its controls placed
// from dialog units, edits that commit when they lose the focus, and a right-click menu that
// commits the page's edits before it opens. A page is its controls and its table of fields: it
// overrides RefreshFromBlock and CommitEdits and leaves the plumbing here.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "link/link_state.h"
#include "ui/main/dialog_units.h"

class QCheckBox;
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
  // Takes every field into the shared state with its conversion and limits, and shows back what
  // was stored, so that afterwards the state holds exactly what the page shows.
  virtual void CommitEdits() {}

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

  void SetContextMenu(const std::vector<PageMenuItem>& items);
  // Hands a command code to the engine; the main window shows its result.
  void PlaceCommand(int code);
  // Called by the page once its controls exist and show its fields.
  void MarkControlsReady() { controlsReady_ = true; }

  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* MakeEdit(const char* name, const DuRect& rect, EditStyle style);

  LinkState& state_;
  MessageSink& messages_;
  const DialogUnits units_;
  QMenu* contextMenu_ = nullptr;
  bool controlsReady_ = false;
};

}  // namespace kvn
