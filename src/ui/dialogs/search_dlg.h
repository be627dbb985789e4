// "Поиск KVN5412-27ds": scans the bus for the controller, upward from a start address and on
// round past 0xFF to the address before it. OK keeps the address the scan found; a scan that
// finds nothing says so and leaves the address that worked. Cancel puts back the address the
// dialog found at opening.
#pragma once

#include <QDialog>

#include "link/device_search.h"
#include "link/link_state.h"
#include "ui/main/link_events.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kvn {

class CSearchDlg : public QDialog {
  Q_OBJECT

 public:
  CSearchDlg(LinkState& state, QWidget* parent);
  ~CSearchDlg() override;

 public slots:
  void done(int result) override;

 protected:
  bool event(QEvent* event) override;

 private:
  void TakeStartAddress();
  void StartScan();
  void OnResult(int code, int flag);
  void ShowProbe();
  void EnableButtons(bool enabled);

  LinkState& state_;
  DeviceSearch search_;
  LinkEventPoster poster_{this};

  QLineEdit* startEdit_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* probeLabel_ = nullptr;
  QLabel* outcomeLabel_ = nullptr;
  QPushButton* searchButton_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace kvn
