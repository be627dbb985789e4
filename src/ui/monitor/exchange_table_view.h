// The monitor's table of exchanges. New exchanges only ever come at the end, and a table view lays
// every row out and repaints all it shows for each of them: with the view following the newest
// rows that was most of what the open monitor cost. This view lets the rows above stay where they
// are: it moves their pixels when it scrolls and paints only the new rows.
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
  // The first row added at the end since the rows were last laid out, while no row went.
  int appendedFrom_ = kNoneAppended;
  bool onlyAppended_ = true;
};

}  // namespace kvn
