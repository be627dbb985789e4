// A report-style list with grid lines and a small image per row. It moves the columns and rows
// that the presentation computes into the widget and adds nothing of its own.
#pragma once

#include <QIcon>
#include <QTableWidget>
#include <array>
#include <span>
#include <vector>

#include "present/list_view.h"

namespace kvn {

class ReportList : public QTableWidget {
 public:
  ReportList(std::span<const ListColumn> columns, const std::array<QIcon, 4>& images,
             QWidget* parent);

  // Inserts the columns and the rows; the columns are sized from the list's width and their texts.
  void setUp(const std::vector<ListRow>& rows);
  // Rewrites texts and images of the rows set up before; writes only what changed.
  void refresh(const std::vector<ListRow>& rows);

 protected:
  // The columns fit again whenever the room for them changes: a resize, or a scroll bar that
  // comes or goes.
  bool viewportEvent(QEvent* event) override;

 private:
  void setColumns();
  // The columns' widths by their rules, widened where a text would be cut.
  void fitColumns();
  int neededWidth(int column) const;
  // True when a text or the image changed.
  bool setRow(int row, const ListRow& content);

  std::span<const ListColumn> columns_;
  const std::array<QIcon, 4>& images_;
};

}  // namespace kvn
