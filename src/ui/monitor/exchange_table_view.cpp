#include "ui/monitor/exchange_table_view.h"

#include "ui/monitor/steady_scroll_bar.h"

namespace kvn {

// Scrolled by pixels, the rows shown stay put while rows come below them; scrolled by rows, the
// view lines its last row up with the bottom edge only while it shows the last row, and rows
// coming below would move all the others.
ExchangeTableView::ExchangeTableView(QWidget* parent) : QTableView(parent) {
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
}

// The view asks for a layout whenever the number of rows changes; a layout of rows that were only
// added at the end sizes the scroll bar and paints the room from the first new row down.
void ExchangeTableView::doItemsLayout() {
  const int first = appendedFrom_;
  const bool onlyAppended = onlyAppended_;
  appendedFrom_ = kNoneAppended;
  onlyAppended_ = true;
  if (first == kNoneAppended || !onlyAppended) {
    QTableView::doItemsLayout();
    return;
  }
  updateGeometries();
  const int top = qMax(0, rowViewportPosition(first));
  if (top < viewport()->height()) viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

void ExchangeTableView::reset() {
  appendedFrom_ = kNoneAppended;
  onlyAppended_ = true;
  QTableView::reset();
}

void ExchangeTableView::rowsInserted(const QModelIndex& parent, int first, int last) {
  QTableView::rowsInserted(parent, first, last);
  if (parent.isValid() || last != model()->rowCount() - 1) {
    onlyAppended_ = false;
  } else if (appendedFrom_ == kNoneAppended) {
    appendedFrom_ = first;
  }
}

void ExchangeTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
  onlyAppended_ = false;
  QTableView::rowsAboutToBeRemoved(parent, first, last);
}

}  // namespace kvn
