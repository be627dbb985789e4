/*
 * A combo box that emits focused when focus arrives from outside its own list, and committed when
 * the list closes or focus leaves. A flat checkable button shows a level as the text that
 * LevelText gives.
 */
#include "ui/pages/role_combo.h"

#include <QFocusEvent>

#include "present/roles.h"

namespace kvn {

RoleComboBox::RoleComboBox(const std::vector<std::string>& items, QWidget* parent)
    : QComboBox(parent) {
  for (const std::string& item : items) addItem(QString::fromStdString(item));
  // Every item fits in the open list, so it never needs a scroll bar.
  setMaxVisibleItems(static_cast<int>(items.size()));
}

void RoleComboBox::hidePopup() {
  QComboBox::hidePopup();
  // Fires on every close of the list, even one that picks nothing new; false tells this close
  // apart from a focus loss.
  emit committed(false);
}

void RoleComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  // Opening the own list moves the focus into it and back; that is no new focus.
  if (event->reason() != Qt::PopupFocusReason) emit focused();
}

void RoleComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason) emit committed(true);
}

LevelToggle::LevelToggle(QWidget* parent) : QPushButton(parent) {
  setCheckable(true);
  setFlat(true);
  setLevel(false);
}

void LevelToggle::setLevel(bool level) {
  setChecked(level);
  setText(QString::fromLatin1(LevelText(level)));
}

}  // namespace kvn
