// The dialog that sets one discrete input's "Норма" level and role. It works on its own role
// byte; the caller stores it on OK. Cancel changes nothing.
#pragma once

#include <QDialog>
#include <cstdint>

#include "app/messages.h"
#include "link/blocks.h"

namespace kvn {

class CCommitCombo;
class CStateButton;

class CDInDlg : public QDialog {
  Q_OBJECT

 public:
  // `regulation` is the window copy: the dialog reads the other inputs' roles from it at the
  // moment of each choice and writes nothing into it.
  CDInDlg(const RegulationBlock& regulation, int inputIndex, MessageSink& messages,
          QWidget* parent);

  int inputIndex() const { return inputIndex_; }
  std::uint8_t roleByte() const { return roleByte_; }

 private:
  void OnLevelClicked();
  void OnRoleCommitted(int item);

  const RegulationBlock& regulation_;
  MessageSink& messages_;
  const int inputIndex_;
  std::uint8_t roleByte_;
  int roleSelection_;
  CStateButton* normalToggle_;
  CCommitCombo* roleCombo_;
};

}  // namespace kvn
