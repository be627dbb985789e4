/*
 * Edits one discrete input's role byte in two parts: the Норма level, through a two-state toggle,
 * and the role, through a combo box. roleByte_ starts as the input's byte in the regulation block,
 * and each edit rewrites it through WithNormalLevel or WithRoleCode. After each edit, ShowMarks
 * marks each control whose part differs from the controller's byte. A role choice must first pass
 * InputRoleRefusal, which reads the other inputs from regulation_. change() compares the result
 * with the byte the dialog opened with and fills only the parts that differ.
 */
#include "ui/dialogs/din_dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "present/field_texts.h"
#include "present/input_assignment.h"
#include "present/regulation_roles.h"
#include "present/roles.h"
#include "ui/main/dialog_units.h"
#include "ui/pages/page_controls.h"

namespace kvn {

// inputIndex must index regulation.inputRoles. The initialisers depend on declaration order:
// shownByte_ is set before roleByte_ copies it, and roleByte_ is set before roleSelection_ is
// derived from it.
CDInDlg::CDInDlg(const RegulationBlock& regulation, int inputIndex, std::uint8_t controllerRole,
                 MessageSink& messages, QWidget* parent)
    : QDialog(parent),
      regulation_(regulation),
      messages_(messages),
      inputIndex_(inputIndex),
      shownByte_(regulation.inputRoles[inputIndex]),
      controllerRole_(controllerRole),
      roleByte_(shownByte_),
      roleSelection_(InputRoleItem(roleByte_)) {
  setObjectName(QStringLiteral("dinDialog"));
  setWindowTitle(QString::fromStdString(InputDialogCaption(inputIndex)));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  const DialogUnits du;
  setFixedSize(du.size(210, 87));

  (new QGroupBox(this))->setGeometry(du.rect(6, 5, 196, 53));
  auto* level = new QLabel(QStringLiteral("Норма"), this);
  level->setGeometry(du.rect(16, 17, 25, 10));
  level->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  auto* role = new QLabel(QStringLiteral("Назначение входа"), this);
  role->setGeometry(du.rect(71, 18, 89, 10));
  role->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  // The toggle comes first in the tab order: the role box commits only once the user goes to it.
  normalToggle_ = new CStateButton(2, this);
  normalToggle_->setObjectName(QStringLiteral("normalCheck"));
  normalToggle_->setGeometry(du.rect(19, 30, 18, 12));
  // State 1 means the normal level is set; OnLevelClicked reads the same value back after each
  // click.
  normalToggle_->setState(NormalLevel(roleByte_) ? 1 : 0);
  connect(normalToggle_, &QPushButton::clicked, this, &CDInDlg::OnLevelClicked);

  roleCombo_ = new CCommitCombo(this);
  roleCombo_->setObjectName(QStringLiteral("roleCombo"));
  for (const std::string& item : InputRoleItems())
    roleCombo_->addItem(QString::fromStdString(item));
  roleCombo_->setGeometry(du.rect(46, 30, 144, 12));
  // Keeps the width from the dialog-unit rect but takes the combo's own hinted height.
  roleCombo_->resize(roleCombo_->width(), roleCombo_->sizeHint().height());
  roleCombo_->setCurrentIndex(roleSelection_);
  connect(roleCombo_, &CCommitCombo::committed, this, &CDInDlg::OnRoleCommitted);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setGeometry(du.rect(82, 67, 57, 16));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setGeometry(du.rect(145, 67, 57, 16));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Marks are shown at opening too, so a window copy that already differs from the controller
  // shows as changed before any edit.
  ShowMarks();
}

InputChange CDInDlg::change() const {
  InputChange change;
  change.input = inputIndex_;
  // The level is compared with the byte the dialog opened with, not with the previous click;
  // toggling twice leaves level empty.
  if (NormalLevel(roleByte_) != NormalLevel(shownByte_)) change.level = NormalLevel(roleByte_);
  // The role is compared by combo item, not by raw byte, so the level bits cannot make the role
  // look changed.
  if (roleSelection_ != InputRoleItem(shownByte_)) change.roleCode = InputRoleCodeOfItem(roleSelection_);
  return change;
}

void CDInDlg::OnLevelClicked() {
  roleByte_ = WithNormalLevel(roleByte_, normalToggle_->state() == 1);
  ShowMarks();
}

// The marks of the pages' changed fields: the colour, and the controller's value in the tooltip.
void CDInDlg::ShowMarks() {
  // These marks compare with controllerRole_, not with shownByte_: a part that differs from the
  // controller stays marked even if the user never touched it.
  const bool level = NormalLevel(roleByte_) != NormalLevel(controllerRole_);
  MarkChanged(normalToggle_, level, ChangedFieldTip(LevelText(NormalLevel(controllerRole_))));
  const bool role = InputRoleItem(roleByte_) != InputRoleItem(controllerRole_);
  MarkChanged(roleCombo_, role, ChangedFieldTip(InputRoleName(controllerRole_)));
}

void CDInDlg::OnRoleCommitted(int item) {
  // On refusal the combo returns to the last accepted item and roleByte_ and roleSelection_ stay
  // unchanged; the refusal gets both the current and the proposed item.
  if (const auto refusal = InputRoleRefusal(regulation_, inputIndex_, roleSelection_, item)) {
    roleCombo_->setCurrentIndex(roleSelection_);
    messages_.showMessage(*refusal);
    return;
  }
  roleSelection_ = item;
  roleByte_ = WithRoleCode(roleByte_, InputRoleCodeOfItem(item));
  ShowMarks();
}

}  // namespace kvn
