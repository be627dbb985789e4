#include "ui/main/report_list.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>
#include <QtMath>

#include "ui/monitor/cached_text_delegate.h"

namespace kvn {
namespace {

constexpr int kImageSide = 16;
// Enough for every reading a list shows many times over; past it the texts are measured afresh.
constexpr qsizetype kMostMeasured = 4000;
constexpr int kNoImageYet = -1;

Qt::Alignment AlignmentOf(Align align) {
  return (align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

ReportList::ReportList(std::span<const ListColumn> columns, const std::array<QIcon, 4>& images,
                       QWidget* parent)
    : QTableWidget(parent), columns_(columns), images_(images) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(true);
  setWordWrap(false);
  setIconSize(QSize(kImageSide, kImageSide));
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(qMax(kImageSide, fontMetrics().height()) + 2);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setHighlightSections(false);
  setItemDelegate(new CachedTextDelegate(this, CachedTextDelegate::Margin::Style));
}

void ReportList::setUp(const std::vector<ListRow>& rows) {
  setColumns();
  setRowCount(static_cast<int>(rows.size()));
  shown_.assign(rows.size(), std::vector<ShownCell>(static_cast<std::size_t>(columnCount())));
  shownImages_.assign(rows.size(), kNoImageYet);
  for (int row = 0; row < rowCount(); ++row) {
    for (int column = 0; column < columnCount(); ++column) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(AlignmentOf(columns_[column].align));
      setItem(row, column, item);
    }
    setRow(row, rows[row]);
  }
  fitColumns();
  // No row is current until the user picks one; otherwise focus would mark the first.
  setCurrentIndex(QModelIndex());
}

void ReportList::refresh(const std::vector<ListRow>& rows) {
  const int count = qMin(rowCount(), static_cast<int>(rows.size()));
  bool widthChanged = false;
  for (int row = 0; row < count; ++row) widthChanged = setRow(row, rows[row]) || widthChanged;
  if (widthChanged) fitColumns();
}

bool ReportList::viewportEvent(QEvent* event) {
  const bool handled = QTableWidget::viewportEvent(event);
  if (event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->size().width() != resize->oldSize().width()) fitColumns();
  }
  return handled;
}

void ReportList::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    advances_.clear();
    measureAll();
    fitColumns();
  }
}

// Whole pixels that hold the text: a text given its rounded advance could lack a fraction of a
// pixel, and the style would cut it short with an ellipsis.
int ReportList::advanceOf(const QString& text) {
  auto found = advances_.find(text);
  if (found != advances_.end()) return *found;
  if (advances_.size() >= kMostMeasured) advances_.clear();
  return *advances_.insert(text, qCeil(QFontMetricsF(font()).horizontalAdvance(text)));
}

void ReportList::measureHeads() {
  headAdvances_.assign(static_cast<std::size_t>(columnCount()), 0);
  for (int column = 0; column < columnCount(); ++column) {
    if (const QTableWidgetItem* head = horizontalHeaderItem(column)) {
      headAdvances_[static_cast<std::size_t>(column)] =
          horizontalHeader()->fontMetrics().horizontalAdvance(head->text());
    }
  }
}

void ReportList::measureAll() {
  measureHeads();
  for (std::vector<ShownCell>& row : shown_) {
    for (ShownCell& cell : row) cell.advance = advanceOf(QString::fromStdString(cell.text));
  }
}

void ReportList::fitColumns() {
  std::vector<int> rule;
  std::vector<int> needed;
  for (int column = 0; column < columnCount(); ++column) {
    rule.push_back(columns_[column].width(width()));
    needed.push_back(neededWidth(column));
  }
  const std::vector<int> widths = FitColumnWidths(rule, needed, viewport()->width());
  for (int column = 0; column < columnCount(); ++column) setColumnWidth(column, widths[column]);
}

// The widest text of the column with the margins the style draws around it; the first column
// also holds the row's image.
int ReportList::neededWidth(int column) const {
  const int textMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
  const int headMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 1;
  int needed = headAdvances_[static_cast<std::size_t>(column)] + headMargin;
  const int image = column == 0 ? iconSize().width() + textMargin : 0;
  for (const std::vector<ShownCell>& row : shown_) {
    needed = qMax(needed, row[static_cast<std::size_t>(column)].advance + textMargin + image);
  }
  return needed;
}

void ReportList::setColumns() {
  setColumnCount(static_cast<int>(columns_.size()));
  for (int column = 0; column < columnCount(); ++column) {
    const ListColumn& heading = columns_[column];
    auto* head = new QTableWidgetItem(QString::fromUtf8(heading.head));
    head->setTextAlignment(AlignmentOf(heading.align));
    setHorizontalHeaderItem(column, head);
  }
  measureHeads();
}

bool ReportList::setRow(int row, const ListRow& content) {
  bool widthChanged = false;
  std::vector<ShownCell>& shown = shown_[static_cast<std::size_t>(row)];
  const int cells = qMin(columnCount(), static_cast<int>(content.cells.size()));
  for (int column = 0; column < cells; ++column) {
    ShownCell& cell = shown[static_cast<std::size_t>(column)];
    if (cell.text == content.cells[column]) continue;
    cell.text = content.cells[column];
    const QString text = QString::fromStdString(cell.text);
    item(row, column)->setText(text);
    const int measured = advanceOf(text);
    widthChanged = widthChanged || measured != cell.advance;
    cell.advance = measured;
  }
  int& image = shownImages_[static_cast<std::size_t>(row)];
  if (image != content.image) {
    image = content.image;
    item(row, 0)->setIcon(images_.at(static_cast<std::size_t>(content.image)));
  }
  return widthChanged;
}

}  // namespace kvn
