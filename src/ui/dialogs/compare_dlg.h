// "Сравнение параметров": the fields in which two parameter sets differ, a check box per row, the
// count, saving the table as text and, when the first set is the controller's, "Записать
// выбранное", which hands the chosen fields to the window's comparison to write.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "present/param_compare.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kvn {

class CCompareDlg : public QDialog {
  Q_OBJECT

 public:
  using WriteChosen = std::function<void(const std::vector<std::string>& keys)>;

  // Without `writeChosen` the sets are two files: nothing is written, and the rows have no boxes.
  CCompareDlg(const std::string& firstName, const std::string& secondName, MessageSink& messages,
              WriteChosen writeChosen, QWidget* parent);

  // Fills the table anew; rows start checked as CheckedAtFirst says.
  void ShowDifferences(FieldDifferences differences);
  // The keys of the checked rows, in the table's order.
  std::vector<std::string> ChosenKeys() const;
  // A line under the table: what the last write came to.
  void ShowOutcome(const std::string& text);
  // Writes the table as text (".txt" added to a name without an extension); false, after a
  // message naming the file, when it cannot be written.
  bool SaveTable(const QString& path);

 private:
  void SaveTableAs();

  std::string firstName_;
  std::string secondName_;
  MessageSink& messages_;
  WriteChosen writeChosen_;
  FieldDifferences differences_;

  QLabel* count_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* outcome_ = nullptr;
  QPushButton* writeButton_ = nullptr;  // none for two files
};

}  // namespace kvn
