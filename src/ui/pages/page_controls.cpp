#include "ui/pages/page_controls.h"

#include <QFocusEvent>
#include <algorithm>

#include "present/colours.h"
#include "present/edit_fields.h"

namespace kvn {

CStateButton::CStateButton(int stateCount, QWidget* parent)
    : QPushButton(parent), stateCount_(stateCount) {
  setFlat(true);
  // Checkable, so that a click runs nextCheckState; the state itself is kept here.
  setCheckable(true);
  setState(0);
}

void CStateButton::setState(int state) {
  state_ = std::clamp(state, 0, stateCount_ - 1);
  setChecked(state_ == 1);
  setText(QString::fromLatin1(StateButtonText(state_)));
}

void CStateButton::nextCheckState() { setState((state_ + 1) % stateCount_); }

CCommitCombo::CCommitCombo(QWidget* parent) : QComboBox(parent) {
  // QComboBox closes its list before it takes the picked item as current: `activated` comes once
  // the item is current, so the choice committed is the one the box shows.
  connect(this, &QComboBox::activated, this, &CCommitCombo::committed);
}

void CCommitCombo::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  emit focused();
}

void CCommitCombo::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Opening its own list moves the focus into the list; that is no loss of the focus.
  if (event->reason() != Qt::PopupFocusReason) emit committed(currentIndex());
}

void MarkChanged(QWidget* control, bool changed, const std::string& tip) {
  control->setToolTip(changed ? QString::fromStdString(tip) : QString());
  control->setAutoFillBackground(changed);
  if (!changed) {
    control->setPalette(QPalette());
    return;
  }
  QPalette palette = control->palette();
  const QColor colour(kChangedFieldBackground.red, kChangedFieldBackground.green, kChangedFieldBackground.blue);
  for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window}) {
    palette.setColor(role, colour);
  }
  control->setPalette(palette);
}

}  // namespace kvn
