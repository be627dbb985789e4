// The dialog that sets one discrete input's "Норма" level and role. It works on its own role
// byte and knows which of its two parts the user changed; the caller stores those on OK. Cancel
// changes nothing.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

#include "app/messages.h"
#include "link/blocks.h"

namespace kvn {

// What the user changed of one input; a part left as it was is empty.
struct InputChange {
  int input = 0;
  std::optional<bool> level;
  std::optional<std::uint8_t> roleCode;
};

class CCommitCombo;
class CStateButton;

class CDInDlg : public QDialog {
  Q_OBJECT

 public:
  // `regulation` is the window copy: the dialog reads the other inputs' roles from it at the
  // moment of each choice and writes nothing into it. `controllerRole` is the input's byte as the
  // controller holds it: a level or role that differs from it is marked as changed.
  CDInDlg(const RegulationBlock& regulation, int inputIndex, std::uint8_t controllerRole,
          MessageSink& messages, QWidget* parent);

  int inputIndex() const { return inputIndex_; }
  InputChange change() const;

 private:
  void OnLevelClicked();
  void OnRoleCommitted(int item);
  void ShowMarks();

  const RegulationBlock& regulation_;
  MessageSink& messages_;
  const int inputIndex_;
  const std::uint8_t shownByte_;  // the input's byte as the dialog opened with it
  const std::uint8_t controllerRole_;
  std::uint8_t roleByte_;
  int roleSelection_;
  CStateButton* normalToggle_;
  CCommitCombo* roleCombo_;
};

}  // namespace kvn
