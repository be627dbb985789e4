// A role combo box that says when its choice counts: when its list closes and when it loses the
// focus. Changes made with the keyboard while the list is closed count only then.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <string>
#include <vector>

namespace kvn {

class RoleComboBox : public QComboBox {
  Q_OBJECT

 public:
  RoleComboBox(const std::vector<std::string>& items, QWidget* parent);

  void hidePopup() override;

 signals:
  void focused();
  // The current item is the user's choice; lostFocus tells a focus loss from a closed list.
  void committed(bool lostFocus);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// A "Норма" toggle: a flat push button that stays pressed for level 1 and shows "0" or "1".
class LevelToggle : public QPushButton {
  Q_OBJECT

 public:
  explicit LevelToggle(QWidget* parent);
  void setLevel(bool level);
};

}  // namespace kvn
