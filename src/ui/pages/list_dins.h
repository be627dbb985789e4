// The regulation page's list of the thirteen discrete inputs. A right-click on the selected row
// opens the input's dialog; its OK stores what the user changed of the input's role byte (level,
// role or both) into the window copy and shows it. Those changes are kept until the block is
// written or read at the user's request: a refresh from the controller takes them again.
#pragma once

#include <QPointer>
#include <array>

#include "app/messages.h"
#include "link/blocks.h"
#include "present/regulation_roles.h"
#include "ui/dialogs/din_dlg.h"
#include "ui/main/report_list.h"

namespace kvn {

class CListDIns : public ReportList {
 public:
  CListDIns(RegulationBlock& regulation, MessageSink& messages, QWidget* parent);

  // Rewrites the level, role and type of every row from the window copy, which holds the
  // controller's block, with the changes the user made through the dialogs taken into it again;
  // rows with such changes are marked as the pages mark changed fields.
  void FillInputRows();
  // The role byte of `input` as the controller holds it.
  std::uint8_t controllerRole(int input) const { return controllerRoles_[input]; }
  bool HasChanges() const;
  void ForgetChanges();
  // The dialog while it is open, else null.
  CDInDlg* openDialog() const { return dialog_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int selectionMark() const;
  void OpenDialog(int input);
  void StoreRole(const InputChange& change);
  void ApplyChanges();
  void ShowRows();

  RegulationBlock& regulation_;
  MessageSink& messages_;
  QPointer<CDInDlg> dialog_;
  std::array<InputChange, kDiscreteInputCount> changes_{};
  std::array<std::uint8_t, kDiscreteInputCount> controllerRoles_{};
};

}  // namespace kvn
