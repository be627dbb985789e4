#include "ui/monitor/exchange_table_view.h"

#include <QHeaderView>

#include "ui/monitor/steady_scroll_bar.h"

namespace kvn {

// Scrolled by pixels, the rows shown stay put while rows come below them; scrolled by rows, the
// view lines its last row up with the bottom edge only while it shows the last row, and rows
// coming below would move all the others.
ExchangeTableView::ExchangeTableView(QWidget* parent) : QTableView(parent) {
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
}

// The view asks for a layout whenever the number of rows changes. When rows were only added at the
// end and taken from the top, the rows still shown move up by the rows taken, their pixels with
// them; the layout then sizes the scroll bar and paints the room from the first new row down.
void ExchangeTableView::doItemsLayout() {
  const int first = appendedFrom_;
  const int removed = removedAtTop_;
  const bool onlyEnds = onlyEnds_;
  appendedFrom_ = kNoneAppended;
  removedAtTop_ = 0;
  onlyEnds_ = true;
  if ((first == kNoneAppended && removed == 0) || !onlyEnds) {
    QTableView::doItemsLayout();
    return;
  }
  updateGeometries();
  if (removed > 0) viewport()->scroll(0, -removed * verticalHeader()->defaultSectionSize());
  if (first == kNoneAppended) return;
  const int top = qMax(0, rowViewportPosition(first));
  if (top < viewport()->height()) viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

void ExchangeTableView::reset() {
  appendedFrom_ = kNoneAppended;
  removedAtTop_ = 0;
  onlyEnds_ = true;
  QTableView::reset();
}

void ExchangeTableView::rowsInserted(const QModelIndex& parent, int first, int last) {
  QTableView::rowsInserted(parent, first, last);
  if (parent.isValid() || last != model()->rowCount() - 1) {
    onlyEnds_ = false;
  } else if (appendedFrom_ == kNoneAppended) {
    appendedFrom_ = first;
  }
}

void ExchangeTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
  if (parent.isValid() || first != 0) {
    onlyEnds_ = false;
  } else {
    const int count = last + 1;
    removedAtTop_ += count;
    if (appendedFrom_ != kNoneAppended) appendedFrom_ = qMax(0, appendedFrom_ - count);
  }
  QTableView::rowsAboutToBeRemoved(parent, first, last);
}

}  // namespace kvn
