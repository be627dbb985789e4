/*
 * Shows the journal file at path_ as a filterable list. Reload reads the file into records_ and a
 * count of unreadable lines, and ShowRecords rebuilds the list from those records through the
 * current filter. Every filter control re-runs ShowRecords when it changes, so filtering never
 * rereads the file; only construction and the reload button do.
 */
#include "ui/main/journal_dlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/journal_file.h"
#include "present/journal_text.h"

namespace kvn {
namespace {

constexpr const char* kDateFormat = "yyyy-MM-dd";

// The date the edit shows, as the filter takes it, while its box is checked; empty otherwise.
std::string DateFilter(const QCheckBox& enabled, const QDateEdit& date) {
  // Uses the same format string the edits display, so the filter receives the date the user sees.
  // An unchecked box gives an empty string, and that end of the range is then not set.
  return enabled.isChecked() ? date.date().toString(QString::fromLatin1(kDateFormat)).toStdString() : std::string();
}

}  // namespace

CJournalDlg::CJournalDlg(std::string path, QWidget* parent) : QDialog(parent), path_(std::move(path)) {
  setObjectName(QStringLiteral("journalDialog"));
  setWindowTitle(QString::fromUtf8(kJournalTitle));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(1000, 480);

  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(QStringLiteral("Серийный №:")));
  serialFilter_ = new QLineEdit;
  serialFilter_->setObjectName(QStringLiteral("serialFilter"));
  serialFilter_->setPlaceholderText(QStringLiteral("все"));
  filters->addWidget(serialFilter_);
  filters->addWidget(new QLabel(QStringLiteral("Адрес:")));
  addressFilter_ = new QLineEdit;
  addressFilter_->setObjectName(QStringLiteral("addressFilter"));
  addressFilter_->setPlaceholderText(QStringLiteral("все"));
  addressFilter_->setMaximumWidth(60);
  filters->addWidget(addressFilter_);
  const QDate today = QDate::currentDate();
  fromEnabled_ = new QCheckBox(QStringLiteral("С"));
  fromEnabled_->setObjectName(QStringLiteral("fromEnabled"));
  // The range defaults to the last month up to today, but neither end applies until its box is
  // checked.
  fromDate_ = new QDateEdit(today.addMonths(-1));
  fromDate_->setObjectName(QStringLiteral("fromDate"));
  toEnabled_ = new QCheckBox(QStringLiteral("по"));
  toEnabled_->setObjectName(QStringLiteral("toEnabled"));
  toDate_ = new QDateEdit(today);
  toDate_->setObjectName(QStringLiteral("toDate"));
  for (QDateEdit* date : {fromDate_, toDate_}) {
    date->setDisplayFormat(QString::fromLatin1(kDateFormat));
    date->setCalendarPopup(true);
  }
  filters->addWidget(fromEnabled_);
  filters->addWidget(fromDate_);
  filters->addWidget(toEnabled_);
  filters->addWidget(toDate_);
  filters->addStretch();

  list_ = new QTreeWidget;
  list_->setObjectName(QStringLiteral("journalList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAlternatingRowColors(true);
  QStringList headers;
  for (const std::string& column : JournalColumns()) headers << QString::fromStdString(column);
  list_->setHeaderLabels(headers);

  count_ = new QLabel;
  count_->setObjectName(QStringLiteral("journalCount"));
  // The journal's path is shown as selectable text so it can be copied.
  auto* place = new QLabel(QString::fromStdString(path_));
  place->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  QPushButton* reload = buttons->addButton(QStringLiteral("Обновить"), QDialogButtonBox::ActionRole);
  reload->setObjectName(QStringLiteral("reloadButton"));
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
  connect(reload, &QPushButton::clicked, this, &CJournalDlg::Reload);
  // Close has the box's reject role, so it and Escape both reject the dialog.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(list_, 1);
  layout->addWidget(count_);
  layout->addWidget(place);
  layout->addWidget(buttons);

  connect(serialFilter_, &QLineEdit::textChanged, this, &CJournalDlg::ShowRecords);
  connect(addressFilter_, &QLineEdit::textChanged, this, &CJournalDlg::ShowRecords);
  for (QCheckBox* box : {fromEnabled_, toEnabled_}) connect(box, &QCheckBox::toggled, this, &CJournalDlg::ShowRecords);
  for (QDateEdit* date : {fromDate_, toDate_}) connect(date, &QDateEdit::dateChanged, this, &CJournalDlg::ShowRecords);
  // The first read happens here, after every control exists, because ShowRecords reads all of
  // them.
  Reload();
}

void CJournalDlg::Reload() {
  JournalContents contents = ReadJournal(path_);
  records_ = std::move(contents.records);
  unreadableLines_ = contents.unreadableLines;
  ShowRecords();
}

void CJournalDlg::ShowRecords() {
  JournalFilter filter;
  // The serial number is trimmed of spaces, while the address text goes to JournalAddressFilter as
  // typed.
  filter.serialNumber = serialFilter_->text().trimmed().toStdString();
  filter.address = JournalAddressFilter(addressFilter_->text().toStdString());
  filter.fromDate = DateFilter(*fromEnabled_, *fromDate_);
  filter.toDate = DateFilter(*toEnabled_, *toDate_);
  // The list is cleared and then refilled in a single addTopLevelItems call rather than item by
  // item.
  list_->clear();
  const auto rows = JournalRows(records_, filter);
  QList<QTreeWidgetItem*> items;
  for (const auto& row : rows) {
    QStringList texts;
    for (const std::string& text : row) texts << QString::fromStdString(text);
    auto* item = new QTreeWidgetItem(texts);
    // A long list of fields is read in full in the tooltip.
    for (int column = 0; column < texts.size(); ++column) item->setToolTip(column, texts[column]);
    items << item;
  }
  list_->addTopLevelItems(items);
  constexpr int kWidestColumn = 420;  // pixels; the tooltip shows the rest
  // Every column but the last is fitted to its contents and capped at kWidestColumn. The last is
  // left to the header, which in a tree view stretches it by default.
  for (int column = 0; column < list_->columnCount() - 1; ++column) {
    list_->resizeColumnToContents(column);
    list_->setColumnWidth(column, std::min(list_->columnWidth(column), kWidestColumn));
  }
  // The count line is built from three numbers: the rows shown, all records read, and the lines
  // the reader could not read.
  count_->setText(QString::fromStdString(JournalCountText(rows.size(), records_.size(), unreadableLines_)));
}

}  // namespace kvn
