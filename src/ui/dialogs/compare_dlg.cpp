/*
 * Shows the fields in which two parameter sets differ as a read-only table, with a count above it
 * and a note and outcome line below it. ShowDifferences keeps the list in differences_ and builds
 * one row per entry in the same order, so ChosenKeys and SaveTable can read the entry for a row by
 * its index. When a writeChosen callback is given, the first column holds check boxes and a write
 * button hands the checked keys to that callback. The caller then reports the result through
 * ShowOutcome. The save button asks for a path and writes the text through SaveTable, which
 * reports any failure to the message sink.
 */
#include "ui/dialogs/compare_dlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include "present/compare_texts.h"
#include "present/monitor_text.h"

namespace kvn {
namespace {

// Column positions in the order of the header labels; kColumns is the count of columns (six) and
// sets the table's width.
enum Column { kChoose, kPage, kGroup, kField, kFirst, kSecond, kColumns };

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The flags leave out ItemIsEditable, so a cell can be selected but not edited; setItem hands
// ownership of the new item to the table.
QTableWidgetItem* Cell(const std::string& text) {
  auto* item = new QTableWidgetItem(Text(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

CCompareDlg::CCompareDlg(const std::string& firstName, const std::string& secondName, MessageSink& messages,
                         WriteChosen writeChosen, QWidget* parent)
    : QDialog(parent),
      firstName_(firstName),
      secondName_(secondName),
      messages_(messages),
      writeChosen_(std::move(writeChosen)) {
  setObjectName(QStringLiteral("compareDialog"));
  setWindowTitle(Text(kCompareTitle));
  auto* layout = new QVBoxLayout(this);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("differenceCount"));
  layout->addWidget(count_);

  // The table has no rows until ShowDifferences fills it.
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("differenceTable"));
  table_->setHorizontalHeaderLabels({Text(kChooseColumn), QStringLiteral("Страница"), QStringLiteral("Группа"),
                                     QStringLiteral("Поле"), Text(firstName), Text(secondName)});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnHidden(kChoose, !writeChosen_);
  layout->addWidget(table_);

  note_ = new QLabel(Text(kUnitSpecificNote), this);
  layout->addWidget(note_);
  outcome_ = new QLabel(this);
  outcome_->setObjectName(QStringLiteral("writeOutcome"));
  outcome_->setWordWrap(true);
  layout->addWidget(outcome_);

  auto* buttons = new QDialogButtonBox(this);
  if (writeChosen_) {
    writeButton_ = buttons->addButton(Text(kWriteChosenButton), QDialogButtonBox::ActionRole);
    writeButton_->setObjectName(QStringLiteral("writeChosenButton"));
    // ChosenKeys runs at click time, so the callback gets the boxes as they stand at that moment.
    connect(writeButton_, &QPushButton::clicked, this, [this] { writeChosen_(ChosenKeys()); });
  }
  QPushButton* save = buttons->addButton(Text(kSaveTableButton), QDialogButtonBox::ActionRole);
  save->setObjectName(QStringLiteral("saveTableButton"));
  QPushButton* close = buttons->addButton(Text(kCloseButton), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("closeButton"));
  layout->addWidget(buttons);
  connect(save, &QPushButton::clicked, this, &CCompareDlg::SaveTableAs);
  // The close button has RejectRole, so clicking it emits rejected and closes the dialog through
  // reject.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(900, 420);
}

void CCompareDlg::ShowDifferences(FieldDifferences differences) {
  differences_ = std::move(differences);
  // Shrinking drops the extra rows; setItem below replaces the item in each kept cell, so nothing
  // from an earlier list is left behind.
  table_->setRowCount(static_cast<int>(differences_.size()));
  bool anyUnitSpecific = false;
  for (int row = 0; row < table_->rowCount(); ++row) {
    const FieldDifference& field = differences_[static_cast<std::size_t>(row)];
    anyUnitSpecific = anyUnitSpecific || field.unitSpecific;
    // Every row gets a choose cell, but only rows that are Writable, and only when writing is
    // possible, become checkable; ChosenKeys tests that flag, so other rows never give a key.
    auto* choose = Cell("");
    if (writeChosen_ && Writable(field)) {
      choose->setFlags(choose->flags() | Qt::ItemIsUserCheckable);
      choose->setCheckState(CheckedAtFirst(field) ? Qt::Checked : Qt::Unchecked);
    }
    table_->setItem(row, kChoose, choose);
    table_->setItem(row, kPage, Cell(field.page));
    table_->setItem(row, kGroup, Cell(field.group));
    table_->setItem(row, kField, Cell(field.unitSpecific ? field.label + " " + kUnitSpecificMark : field.label));
    table_->setItem(row, kFirst, Cell(ValueWithUnit(field.first, field.unit)));
    table_->setItem(row, kSecond, Cell(ValueWithUnit(field.second, field.unit)));
  }
  table_->resizeColumnsToContents();
  // With an empty list the count shows the no-differences text, the table is hidden and the write
  // button is disabled; with three differences it shows DifferenceCountText(3).
  count_->setText(Text(differences_.empty() ? kNoDifferencesText : DifferenceCountText(differences_.size())));
  table_->setVisible(!differences_.empty());
  note_->setVisible(anyUnitSpecific);
  if (writeButton_ != nullptr) writeButton_->setEnabled(!differences_.empty());
}

std::vector<std::string> CCompareDlg::ChosenKeys() const {
  std::vector<std::string> keys;
  for (int row = 0; row < table_->rowCount(); ++row) {
    const QTableWidgetItem* choose = table_->item(row, kChoose);
    // Row n is differences_[n], because ShowDifferences sized the table to the list; with rows 0
    // and 2 checked the result is the keys of entries 0 and 2.
    if (choose != nullptr && (choose->flags() & Qt::ItemIsUserCheckable) && choose->checkState() == Qt::Checked) {
      keys.push_back(differences_[static_cast<std::size_t>(row)].key);
    }
  }
  return keys;
}

void CCompareDlg::ShowOutcome(const std::string& text) { outcome_->setText(Text(text)); }

bool CCompareDlg::SaveTable(const QString& path) {
  // The path goes through TextFilePath first, and that result is both the file written and the
  // name in any failure message.
  const QString target = Text(TextFilePath(path.toStdString()));
  const std::string text = DifferencesText(differences_, firstName_, secondName_);
  // QSaveFile writes to a temporary file and replaces the target only on commit; if the open
  // fails, the write is short or the commit fails, the short-circuit skips commit, so an existing
  // file is left as it was.
  QSaveFile file(target);
  if (file.open(QIODevice::WriteOnly) &&
      file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
      file.commit()) {
    return true;
  }
  messages_.showMessage(SaveFailedText(target.toStdString(), file.errorString().toStdString()));
  return false;
}

void CCompareDlg::SaveTableAs() {
  const QString path = QFileDialog::getSaveFileName(this, Text(kSaveTableButton), QString(),
                                                    QStringLiteral("Text (*.txt);;All Files (*.*)"));
  // An empty path means the file dialog was cancelled, so nothing is written and no message
  // appears; SaveTable reports its own failures, so its result is not used here.
  if (!path.isEmpty()) SaveTable(path);
}

}  // namespace kvn
