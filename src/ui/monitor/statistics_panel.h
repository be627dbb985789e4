// The monitor's statistics panel: a row of figures per command and the total, and the button that
// starts the figures afresh.
#pragma once

#include <QWidget>

#include "link/link_statistics.h"

class QTableWidget;

namespace kvn {

class StatisticsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit StatisticsPanel(QWidget* parent = nullptr);

  // Shows the figures; writes only the cells whose text changed.
  void Show(const LinkStatistics& statistics);

 signals:
  void resetClicked();

 private:
  void SetRow(int row, const std::vector<std::string>& texts);

  QTableWidget* table_;
};

}  // namespace kvn
