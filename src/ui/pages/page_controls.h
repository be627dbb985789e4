// Controls the parameter pages share beyond Qt's own: the flat state button and the combo box
// that commits its choice.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <string>

namespace kvn {

// A flat push-like button whose text is its state: "0", "1" and, with three states, "X" (not
// defined). Each click advances the state 0, 1, 0 or 0, 1, 2, 0 before `clicked` is emitted.
class CStateButton : public QPushButton {
  Q_OBJECT

 public:
  CStateButton(int stateCount, QWidget* parent);

  int state() const { return state_; }
  // Shows `state` (limited to the button's states) without emitting anything.
  void setState(int state);

 protected:
  void nextCheckState() override;

 private:
  const int stateCount_;
  int state_ = 0;
};

// A drop-down list that reports its choice when the user picks an item (from the list, once it
// has closed and the box shows the item, or with the keys on the closed box) and when it loses the
// focus, and when it gains the focus.
class CCommitCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit CCommitCombo(QWidget* parent);

 signals:
  void committed(int item);
  void focused();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// Marks a control as changed and not written (the pages' colour, `tip` as its tooltip), or takes
// the mark away.
void MarkChanged(QWidget* control, bool changed, const std::string& tip);

}  // namespace kvn
