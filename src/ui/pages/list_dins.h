// The regulation page's list of the thirteen discrete inputs. A right-click on the selected row
// opens the input's dialog; its OK stores the input's role byte into the window copy and shows it.
#pragma once

#include <QPointer>

#include "app/messages.h"
#include "link/blocks.h"
#include "ui/dialogs/din_dlg.h"
#include "ui/main/report_list.h"

namespace kvn {

class CListDIns : public ReportList {
 public:
  CListDIns(RegulationBlock& regulation, MessageSink& messages, QWidget* parent);

  // Rewrites the level, role and type of every row from the window copy.
  void FillInputRows();
  // The dialog while it is open, else null.
  CDInDlg* openDialog() const { return dialog_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int selectionMark() const;
  void OpenDialog(int input);
  void StoreRole(int input, std::uint8_t roleByte);

  RegulationBlock& regulation_;
  MessageSink& messages_;
  QPointer<CDInDlg> dialog_;
};

}  // namespace kvn
