/*
 * Shows rows in a table through a ReportModel and keeps the column widths fitted to their texts at
 * little cost. setUp loads the rows and measures every cell. refresh rewrites only the cells the
 * model reports as changed, measures those again, and refits only when an advance changed.
 * Advances are cached per cell in advances_ and per text in measured_; a font or style change
 * clears the cache and measures everything again. setUp must come before refresh, because refresh
 * indexes advances_ by the changed cells.
 */
#include "ui/main/report_list.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>
#include <QtMath>

#include "ui/main/report_model.h"
#include "ui/monitor/cached_text_delegate.h"

namespace kvn {
namespace {

// Row height is the larger of this side and the font height, plus 2: a 14-pixel font gives 18.
constexpr int kImageSide = 16;
// Enough for every reading a list shows many times over; past it the texts are measured afresh.
constexpr qsizetype kMostMeasured = 4000;

}  // namespace

ReportList::ReportList(std::span<const ListColumn> columns, const std::array<QIcon, 4>& images,
                       QWidget* parent)
    : QTableView(parent), columns_(columns), model_(new ReportModel(columns, images, this)) {
  setModel(model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(false);  // the delegate draws the grid
  setWordWrap(false);
  setIconSize(QSize(kImageSide, kImageSide));
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(qMax(kImageSide, fontMetrics().height()) + 2);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setHighlightSections(false);
  setItemDelegate(
      new CachedTextDelegate(this, CachedTextDelegate::Margin::Style, CachedTextDelegate::Grid::Cell));
  // Headings are measured at once, so neededWidth has an entry for each column even before setUp.
  measureHeads();
}

void ReportList::setUp(const std::vector<ListRow>& rows) {
  model_->setRows(rows);
  // Sized to rows by columns before measureAll fills it.
  advances_.assign(rows.size(), std::vector<int>(columns_.size()));
  measureAll();
  fitColumns();
  // No row is current until the user picks one; otherwise focus would mark the first.
  setCurrentIndex(QModelIndex());
}

void ReportList::refresh(const std::vector<ListRow>& rows) {
  bool widthChanged = false;
  // model_->refresh returns only the cells whose content changed; only those are measured again.
  for (const QModelIndex& cell : model_->refresh(rows)) {
    int& advance = advances_[static_cast<std::size_t>(cell.row())][static_cast<std::size_t>(cell.column())];
    const int measured = advanceOf(text(cell.row(), cell.column()));
    // Once a change is found the flag stays set, yet every changed cell still gets its new
    // advance.
    widthChanged = widthChanged || measured != advance;
    advance = measured;
  }
  if (widthChanged) fitColumns();
}

int ReportList::rowCount() const { return model_->rowCount(); }

int ReportList::columnCount() const { return model_->columnCount(); }

QString ReportList::text(int row, int column) const { return model_->text(row, column); }

void ReportList::markRow(int row, const QColor& background, const QString& tip) {
  model_->setRowMark(row, background, tip);
}

bool ReportList::viewportEvent(QEvent* event) {
  const bool handled = QTableView::viewportEvent(event);
  if (event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    // Only a width change refits; a height change leaves the columns as they are.
    if (resize->size().width() != resize->oldSize().width()) fitColumns();
  }
  return handled;
}

void ReportList::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // The cached advances belong to the old font or style.
    measured_.clear();
    measureAll();
    fitColumns();
  }
}

// Whole pixels that hold the text: a text given its rounded advance could lack a fraction of a
// pixel, and the style would cut it short with an ellipsis.
int ReportList::advanceOf(const QString& text) {
  auto found = measured_.find(text);
  if (found != measured_.end()) return *found;
  // At the cap the whole cache is dropped rather than thinned one entry at a time, which keeps it
  // bounded.
  if (measured_.size() >= kMostMeasured) measured_.clear();
  // An advance of 52.3 is stored as 53.
  return *measured_.insert(text, qCeil(QFontMetricsF(font()).horizontalAdvance(text)));
}

void ReportList::measureHeads() {
  headAdvances_.clear();
  for (int column = 0; column < columnCount(); ++column) {
    // Headings are measured with the header's own font.
    headAdvances_.push_back(horizontalHeader()->fontMetrics().horizontalAdvance(
        model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
  }
}

void ReportList::measureAll() {
  measureHeads();
  for (int row = 0; row < rowCount(); ++row) {
    for (int column = 0; column < columnCount(); ++column) {
      advances_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = advanceOf(text(row, column));
    }
  }
}

void ReportList::fitColumns() {
  std::vector<int> rule;
  std::vector<int> needed;
  for (int column = 0; column < columnCount(); ++column) {
    // Each column's rule width, given the list's width, is paired with what its texts need;
    // FitColumnWidths then divides the viewport's width.
    rule.push_back(columns_[static_cast<std::size_t>(column)].width(width()));
    needed.push_back(neededWidth(column));
  }
  const std::vector<int> widths = FitColumnWidths(rule, needed, viewport()->width());
  for (int column = 0; column < columnCount(); ++column) setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

// The widest text of the column with the margins the style draws around it; the first column
// also holds the row's image.
int ReportList::neededWidth(int column) const {
  // With a focus-frame margin of 1, a text needs 2 × (1 + 1) + 1 = 5 extra pixels; a heading needs
  // twice the header margin plus 1.
  const int textMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
  const int headMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 1;
  int needed = headAdvances_[static_cast<std::size_t>(column)] + headMargin;
  // The first column adds the icon's width and a second text margin.
  const int image = column == 0 ? iconSize().width() + textMargin : 0;
  // needed starts at the heading's width, so a column with no rows is as wide as its heading.
  for (const std::vector<int>& row : advances_) {
    needed = qMax(needed, row[static_cast<std::size_t>(column)] + textMargin + image);
  }
  return needed;
}

}  // namespace kvn
