// The question before a report: the header's free text (object, engineer) and, when "Сравнить с
// файлом" is ticked, the parameter file the controller's blocks are compared with.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kvn {

class ReportNoteDlg : public QDialog {
  Q_OBJECT

 public:
  explicit ReportNoteDlg(QWidget* parent);

  QString note() const;
  // The file to compare with; empty when the comparison is not asked for.
  QString referencePath() const;

 private:
  void ChooseReference();
  void UpdateButtons();

  QPlainTextEdit* note_ = nullptr;
  QCheckBox* compare_ = nullptr;
  QLineEdit* reference_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace kvn
