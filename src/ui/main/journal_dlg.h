// "Журнал записей": the records of changes made to controllers, by this window, kvnctl or another
// copy of the tool, newest first, filtered by the controller's serial number or address and by date.
// It reads the journal file when it opens and on "Обновить"; it never writes to it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/journal_record.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace kvn {

class CJournalDlg : public QDialog {
  Q_OBJECT

 public:
  CJournalDlg(std::string path, QWidget* parent);

  // Reads the journal file again and shows what the filters keep.
  void Reload();

 private:
  void ShowRecords();

  std::string path_;
  std::vector<JournalRecord> records_;
  int unreadableLines_ = 0;
  QLineEdit* serialFilter_ = nullptr;
  QLineEdit* addressFilter_ = nullptr;
  QCheckBox* fromEnabled_ = nullptr;
  QDateEdit* fromDate_ = nullptr;
  QCheckBox* toEnabled_ = nullptr;
  QDateEdit* toDate_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* count_ = nullptr;
};

}  // namespace kvn
