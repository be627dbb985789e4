// The About box: the program's name and version.
#pragma once

#include <QDialog>

namespace kvn {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent);
};

}  // namespace kvn
