#include "ui/dialogs/uart_dlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "present/field_texts.h"
#include "ui/main/dialog_units.h"

namespace kvn {

CUartDlg::CUartDlg(const std::vector<PortInfo>& present, int portNumber, int baudIndex, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kPortDialogTitle));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  const DialogUnits du;
  setFixedSize(du.size(199, 96));

  auto* frame = new QGroupBox(QString::fromUtf8(kConverterGroup), this);
  frame->setGeometry(du.rect(8, 7, 184, 61));
  auto* portLabel = new QLabel(QStringLiteral("COM порт:"), this);
  portLabel->setGeometry(du.rect(35, 24, 45, 8));
  auto* baudLabel = new QLabel(QStringLiteral("Baud Rate:"), this);
  baudLabel->setGeometry(du.rect(35, 44, 45, 8));

  // The drop-down lists are 12 units high closed; the template's height is the open list's. The
  // port list reaches to the frame's edge so that the device beside the port name shows.
  portCombo_ = new QComboBox(this);
  portCombo_->setObjectName(QStringLiteral("portCombo"));
  portCombo_->setGeometry(du.rect(87, 22, 97, 12));
  const std::vector<PortInfo> listed = ListedPorts(present);
  for (const PortInfo& port : listed) {
    portCombo_->addItem(QString::fromStdString(PortListLine(port)), port.number);
  }
  portCombo_->setCurrentIndex(SelectedPortRow(listed, portNumber));
  // A long device path still shows whole in the open list.
  portCombo_->view()->setMinimumWidth(portCombo_->view()->sizeHintForColumn(0));

  baudCombo_ = new QComboBox(this);
  baudCombo_->setObjectName(QStringLiteral("baudCombo"));
  baudCombo_->setGeometry(du.rect(87, 42, 70, 12));
  for (const char* baud : kBaudTexts) baudCombo_->addItem(QString::fromUtf8(baud));
  baudCombo_->setCurrentIndex(SelectedBaudRow(baudIndex));

  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("okButton"));
  okButton_->setGeometry(du.rect(32, 73, 57, 16));
  okButton_->setDefault(true);
  // Without a port there is nothing to hand the engine.
  okButton_->setEnabled(portCombo_->count() > 0);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setGeometry(du.rect(110, 73, 57, 16));
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

LinkChoice CUartDlg::choice() const {
  return {portCombo_->currentData().toInt(), baudCombo_->currentIndex()};
}

}  // namespace kvn
