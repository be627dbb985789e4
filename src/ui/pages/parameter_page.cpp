/*
 * Base of the parameter pages: it places controls from dialog-unit rectangles and tracks each
 * field the user can change against the value the controller holds. Each tracked field has a label
 * and the write command its value goes with (0 for the tool's own fields). An edit also has a
 * commit function; any other control has shown and apply functions instead. A user's change marks
 * the field, and a commit, run on focus-out, on a right-click and before a write, puts the text
 * into the page's block or records the range that refused it. After a write, ClearMarks takes the
 * committed text as the controller's; after a read, ShowController* sets the controller value and
 * leaves a changed field's text in place.
 */
#include "ui/pages/parameter_page.h"

#include <utility>

#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "link/commands.h"
#include "present/colours.h"
#include "present/field_texts.h"
#include "ui/pages/page_controls.h"

namespace kvn {

CParameterPage::CParameterPage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                               const char* objectName, QWidget* parent)
    : QWidget(parent), state_(state), messages_(messages), units_(units) {
  setObjectName(QLatin1String(objectName));
  setMinimumSize(units_.size(447, 399));
}

// Every geometry passed to the Add functions is in dialog units and is converted here.
QRect CParameterPage::Pixels(const DuRect& rect) const {
  return units_.rect(rect.x, rect.y, rect.width, rect.height);
}

QLabel* CParameterPage::AddLabel(const char* text, const DuRect& rect, Qt::Alignment alignment) {
  auto* label = new QLabel(QString::fromUtf8(text), this);
  label->setGeometry(Pixels(rect));
  // AlignTop is always added, so a label's text starts at the top of its rectangle whatever the
  // horizontal alignment.
  label->setAlignment(alignment | Qt::AlignTop);
  return label;
}

QGroupBox* CParameterPage::AddGroup(const char* title, const DuRect& rect) {
  auto* group = new QGroupBox(QString::fromUtf8(title), this);
  group->setGeometry(Pixels(rect));
  // Behind the controls that the template places over it.
  group->lower();
  return group;
}

QFrame* CParameterPage::AddLine(const DuRect& rect) {
  auto* line = new QFrame(this);
  // A rectangle one unit wide or less is taken as a vertical line; any other rectangle gives a
  // horizontal one.
  const bool vertical = rect.width <= 1;
  line->setFrameStyle((vertical ? QFrame::VLine : QFrame::HLine) | QFrame::Sunken);
  // Makes a vertical line one pixel wider, or a horizontal line one pixel taller.
  line->setGeometry(Pixels(rect).adjusted(0, 0, vertical ? 1 : 0, vertical ? 0 : 1));
  return line;
}

QLineEdit* CParameterPage::MakeEdit(const char* name, const DuRect& rect, EditStyle style) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(Pixels(rect));
  switch (style) {
    case EditStyle::Plain:
      break;
    case EditStyle::Centred:
      edit->setAlignment(Qt::AlignHCenter);
      break;
    case EditStyle::ReadOnly:
      edit->setReadOnly(true);
      break;
    case EditStyle::DigitsOnly:
      // Typing takes digits only; what is set or pasted in other ways the commit still limits.
      edit->setValidator(
          new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      break;
  }
  return edit;
}

QLineEdit* CParameterPage::AddEdit(const char* name, const DuRect& rect, EditStyle style) {
  QLineEdit* edit = MakeEdit(name, rect, style);
  // With this filter, a focus-out of this edit commits every changed edit; AddPassiveEdit leaves
  // it out.
  edit->installEventFilter(this);
  return edit;
}

QLineEdit* CParameterPage::AddPassiveEdit(const char* name, const DuRect& rect, EditStyle style) {
  return MakeEdit(name, rect, style);
}

QPushButton* CParameterPage::AddButton(const char* name, const char* text, const DuRect& rect,
                                       const std::function<void()>& onClick) {
  auto* button = new QPushButton(QString::fromUtf8(text), this);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(Pixels(rect));
  connect(button, &QPushButton::clicked, this, onClick);
  return button;
}

QCheckBox* CParameterPage::AddCheckBox(const char* name, const char* text, const DuRect& rect,
                                       const std::function<void()>& onClick) {
  auto* box = new QCheckBox(QString::fromUtf8(text), this);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(Pixels(rect));
  // Unlike the other Add functions, this one connects only when a handler is given.
  if (onClick) connect(box, &QCheckBox::clicked, this, onClick);
  return box;
}

QRadioButton* CParameterPage::AddRadioButton(const char* name, const char* text, const DuRect& rect,
                                             const std::function<void()>& onClick) {
  auto* radio = new QRadioButton(QString::fromUtf8(text), this);
  radio->setObjectName(QLatin1String(name));
  radio->setGeometry(Pixels(rect));
  connect(radio, &QRadioButton::clicked, this, onClick);
  return radio;
}

CStateButton* CParameterPage::AddStateButton(const char* name, int stateCount, const DuRect& rect,
                                             const std::function<void()>& onClick) {
  auto* button = new CStateButton(stateCount, this);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(Pixels(rect));
  connect(button, &CStateButton::clicked, this, onClick);
  return button;
}

CCommitCombo* CParameterPage::AddComboBox(const char* name, const std::vector<std::string>& items,
                                          const DuRect& rect,
                                          const std::function<void(int)>& onCommit) {
  auto* combo = new CCommitCombo(this);
  combo->setObjectName(QLatin1String(name));
  combo->setGeometry(Pixels(rect));
  for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
  // The template's height includes the dropped list; the closed box keeps its own height.
  combo->resize(combo->width(), combo->sizeHint().height());
  connect(combo, &CCommitCombo::committed, this, onCommit);
  return combo;
}

void CParameterPage::SetContextMenu(const std::vector<PageMenuItem>& items) {
  // Each call makes a new menu, and a right-click pops up the latest one.
  contextMenu_ = new QMenu(this);
  for (const PageMenuItem& item : items) {
    // A null text stands for a separator; its action is not used.
    if (item.text == nullptr) {
      contextMenu_->addSeparator();
      continue;
    }
    QAction* action = contextMenu_->addAction(QString::fromUtf8(item.text));
    connect(action, &QAction::triggered, this, item.action);
  }
}

void CParameterPage::PlaceCommand(int code) { state_.PlaceCommand(code); }

void CParameterPage::mousePressEvent(QMouseEvent* event) {
  // Labels and group boxes let a click through to the page, as static controls do.
  if (event->button() == Qt::RightButton) {
    // Commits before the menu opens, so the menu's actions work on committed values.
    CommitEdits();
    if (contextMenu_ != nullptr) contextMenu_->popup(event->globalPosition().toPoint());
  }
  QWidget::mousePressEvent(event);
}

bool CParameterPage::eventFilter(QObject* watched, QEvent* event) {
  // A focus-out of any watched edit commits every changed edit on the page, not just that one. The
  // event still goes on to its control.
  if (event->type() == QEvent::FocusOut) CommitEdits();
  return QWidget::eventFilter(watched, event);
}

// --- changed fields ---

void CParameterPage::TrackEdit(QLineEdit* edit, const char* label, int writeCode,
                               EditCommit commit) {
  TrackedField field{edit, label, writeCode};
  field.commit = std::move(commit);
  // The text at this moment is the controller value until ShowControllerText sets one, so a new
  // field starts unchanged.
  field.controllerValue = edit->text().toStdString();
  fields_.push_back(std::move(field));
  // textEdited comes from the user only, never from setText.
  connect(edit, &QLineEdit::textEdited, this, [this, edit] {
    if (TrackedField* field = Find(edit)) UserChanged(*field);
  });
}

void CParameterPage::TrackControl(QWidget* control, const char* label, int writeCode,
                                  std::function<std::string()> shown, std::function<void()> apply) {
  TrackedField field{control, label, writeCode};
  field.shown = std::move(shown);
  field.apply = std::move(apply);
  // Whatever the control shows when it is tracked is taken as the controller's value.
  field.controllerValue = field.shown();
  fields_.push_back(std::move(field));
  // Connected after the page's own handler, so the control already shows the user's choice.
  const auto changed = [this, control] {
    if (TrackedField* field = Find(control)) UserChanged(*field);
  };
  // Combo boxes report through committed, buttons and check boxes through clicked. Any other
  // control is tracked but never marked by the user.
  if (auto* combo = qobject_cast<CCommitCombo*>(control)) {
    connect(combo, &CCommitCombo::committed, this, changed);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    connect(button, &QAbstractButton::clicked, this, changed);
  }
}

// Linear search by control. It returns null for a control that is not tracked.
CParameterPage::TrackedField* CParameterPage::Find(const QWidget* control) {
  for (TrackedField& field : fields_) {
    if (field.control == control) return &field;
  }
  return nullptr;
}

const CParameterPage::TrackedField* CParameterPage::Find(const QWidget* control) const {
  for (const TrackedField& field : fields_) {
    if (field.control == control) return &field;
  }
  return nullptr;
}

std::string CParameterPage::ShownValue(const TrackedField& field) const {
  // Only edits are tracked with a commit, so such a field's control is a QLineEdit.
  if (field.commit) return static_cast<QLineEdit*>(field.control)->text().toStdString();
  return field.shown();
}

bool CParameterPage::IsChanged(const QWidget* control) const {
  const TrackedField* field = Find(control);
  return field != nullptr && field->changed;
}

void CParameterPage::UserChanged(TrackedField& field) {
  // Changed back to the controller's value by hand, a field is no longer changed.
  field.changed = ShownValue(field) != field.controllerValue;
  if (!field.changed) field.refusedRange.reset();
  Paint(field);
}

void CParameterPage::CommitField(TrackedField& field) {
  auto* edit = static_cast<QLineEdit*>(field.control);
  // An accepted outcome carries the text to show; a refused one carries the range the text broke.
  const FieldOutcome outcome = field.commit(edit->text().toStdString());
  if (outcome.accepted) {
    field.refusedRange.reset();
    const QString shown = QString::fromStdString(outcome.text);
    // setText does not emit textEdited, so the mark stays. A field with a write code stays changed
    // until its write is cleared.
    if (edit->text() != shown) edit->setText(shown);
    // The tool's own fields hold what was committed; nothing of them waits for a write.
    if (field.writeCode == 0) {
      field.controllerValue = outcome.text;
      field.changed = false;
    }
  } else {
    // The typed text stays and the field stays changed. The range makes the field refused until a
    // later commit accepts it or the user changes it back.
    field.refusedRange = outcome.text;
  }
  Paint(field);
}

void CParameterPage::CommitEdits() {
  for (TrackedField& field : fields_) {
    // Only changed edits are committed; other controls put their value into the block through
    // their own handlers.
    if (field.commit && field.changed) CommitField(field);
  }
}

void CParameterPage::KeepChangedFields() {
  for (TrackedField& field : fields_) {
    if (!field.changed) continue;
    if (field.commit) {
      CommitField(field);
    } else {
      // A changed control that is not an edit puts its shown value into the block again through
      // apply.
      field.apply();
    }
  }
}

bool CParameterPage::CommitForWrite(int writeCode) {
  // Commits first, so that refusals of text still being typed are known.
  CommitEdits();
  for (const TrackedField& field : fields_) {
    // The first refused field with this write code stops the write. Its message names the label,
    // the text and the range.
    if (field.writeCode == writeCode && field.refusedRange) {
      messages().showMessage(WriteRefusedText(field.label, ShownValue(field), *field.refusedRange));
      return false;
    }
  }
  for (TrackedField& field : fields_) {
    // Takes a snapshot of every field with this code, changed or not, for ClearMarks to compare
    // once the write is done.
    if (field.writeCode == writeCode) field.committedForWrite = ShownValue(field);
  }
  return true;
}

bool CParameterPage::HasUnwrittenChanges(int writeCode) const {
  for (const TrackedField& field : fields_) {
    // Write code 0 asks about any write; the tool's own fields never count.
    if (field.changed && field.writeCode != 0 && (writeCode == 0 || field.writeCode == writeCode)) {
      return true;
    }
  }
  return false;
}

void CParameterPage::Unmark(TrackedField& field) {
  field.changed = false;
  field.refusedRange.reset();
  // The shown text becomes the controller value, so the field compares equal until the user
  // changes it again.
  field.controllerValue = ShownValue(field);
  Paint(field);
}

void CParameterPage::ClearMarks(int writeCode) {
  for (TrackedField& field : fields_) {
    if (field.writeCode != writeCode) continue;
    // The snapshot is removed in every case, so it serves one write only.
    const std::optional<std::string> written = std::exchange(field.committedForWrite, std::nullopt);
    // If "5" was written and the user has typed "6" since, the controller value becomes "5" and
    // "6" stays marked. A field without a snapshot is simply unmarked.
    if (field.changed && written && ShownValue(field) != *written) {
      // Changed again while the write was on the line: the controller now holds what was
      // written, and the newer text stays marked.
      field.controllerValue = *written;
      Paint(field);
    } else {
      Unmark(field);
    }
  }
}

void CParameterPage::ForgetCommits() {
  for (TrackedField& field : fields_) field.committedForWrite.reset();
}

void CParameterPage::ClearAllMarks() {
  ForgetCommits();
  // Code 0 covers the tool's own fields.
  for (const int writeCode :
       {0, CMD_WriteSettings, CMD_WriteCalibrate, CMD_WriteRegulate, CMD_WriteSN, CMD_WriteAddress}) {
    ClearMarks(writeCode);
  }
}

bool CParameterPage::ConfirmRead(int writeCode) {
  // No question is asked when nothing under this write code waits for a write.
  if (!HasUnwrittenChanges(writeCode)) return true;
  if (!messages().askOkCancel(kReadOverwritesText)) return false;
  // On OK, the changed fields are unmarked with their shown text, so the read's ShowController*
  // calls replace it. This drops the snapshots of every write code, not just this one.
  ForgetCommits();
  ClearMarks(writeCode);
  return true;
}

void CParameterPage::ShowControllerText(QLineEdit* edit, const std::string& text) {
  TrackedField* field = Find(edit);
  if (field != nullptr) field->controllerValue = text;
  // An untracked or unchanged edit shows the controller's text. A changed edit keeps the user's
  // text and is repainted, so its tooltip names the new controller value.
  if (field == nullptr || !field->changed) {
    edit->setText(QString::fromStdString(text));
  } else {
    Paint(*field);
  }
}

void CParameterPage::ShowControllerState(CStateButton* button, int state) {
  TrackedField* field = Find(button);
  // The controller value is kept in the text form StateButtonText gives the state.
  if (field != nullptr) field->controllerValue = StateButtonText(state);
  if (field == nullptr || !field->changed) {
    button->setState(state);
  } else {
    Paint(*field);
  }
}

void CParameterPage::ShowControllerCheck(QCheckBox* box, bool checked) {
  TrackedField* field = Find(box);
  // A check box's controller value is "1" or "0".
  if (field != nullptr) field->controllerValue = checked ? "1" : "0";
  if (field == nullptr || !field->changed) {
    box->setChecked(checked);
  } else {
    Paint(*field);
  }
}

void CParameterPage::ShowControllerItem(QComboBox* box, int item) {
  TrackedField* field = Find(box);
  // A combo box's controller value is the item's text, not its index.
  if (field != nullptr) field->controllerValue = box->itemText(item).toStdString();
  if (field == nullptr || !field->changed) {
    box->setCurrentIndex(item);
  } else {
    Paint(*field);
  }
}

void CParameterPage::Paint(const TrackedField& field) {
  QWidget* control = field.control;
  std::optional<Rgb> background;
  QString tip;
  // A refused range outranks a change. A changed field with write code 0 gets no colour.
  if (field.refusedRange) {
    background = kRefusedFieldBackground;
    tip = QString::fromStdString(RefusedFieldTip(*field.refusedRange));
  } else if (field.changed && field.writeCode != 0) {
    background = kChangedFieldBackground;
    tip = QString::fromStdString(ChangedFieldTip(field.controllerValue));
  }
  control->setToolTip(tip);
  if (!background) {
    // Goes back to the default palette and no background fill, as for an unmarked control.
    control->setPalette(QPalette());
    control->setAutoFillBackground(false);
    return;
  }
  QPalette palette = control->palette();
  const QColor colour(background->red, background->green, background->blue);
  for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window}) {
    palette.setColor(role, colour);
  }
  control->setPalette(palette);
  // Only controls without a commit, which are never edits, fill their background. An edit shows
  // the colour through Base.
  control->setAutoFillBackground(!field.commit);
}

}  // namespace kvn
