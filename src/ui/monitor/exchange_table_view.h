// The monitor's table of exchanges. New exchanges only ever come at the end, and the oldest leave at
// the top once the table is at its row cap; a table view lays every row out and repaints all it
// shows for each of them: with the view following the newest rows that was most of what the open
// monitor cost. This view moves the pixels of the rows it still shows, by as many rows as left at
// the top and as it scrolls, and paints only the new rows.
#pragma once

#include <QTableView>

namespace kvn {

class ExchangeTableView : public QTableView {
 public:
  explicit ExchangeTableView(QWidget* parent = nullptr);

  void doItemsLayout() override;
  void reset() override;

 protected:
  void rowsInserted(const QModelIndex& parent, int first, int last) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;

 private:
  static constexpr int kNoneAppended = -1;
  // Since the rows were last laid out: the first row added at the end (as the rows are numbered
  // now), and how many left at the top; rows removed anywhere else, or a reset, need a full layout.
  int appendedFrom_ = kNoneAppended;
  int removedAtTop_ = 0;
  bool onlyEnds_ = true;
};

}  // namespace kvn
