// "COM порт": the port of the RS232/RS485 converter and the bus baud rate. The main window
// decides what to do with the choice.
#pragma once

#include <QDialog>
#include <vector>

#include "link/serial_port.h"
#include "present/port_choice.h"

class QComboBox;
class QPushButton;

namespace kvn {

class CUartDlg : public QDialog {
  Q_OBJECT

 public:
  // present: the ports the system has now; the list shows COM1..COM9 of them.
  CUartDlg(const std::vector<PortInfo>& present, int portNumber, int baudIndex, QWidget* parent);

  // The selection; meaningful after OK, which is possible only with a port listed.
  LinkChoice choice() const;

 private:
  QComboBox* portCombo_ = nullptr;
  QComboBox* baudCombo_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace kvn
