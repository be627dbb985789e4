// A report-style list with grid lines and a small image per row. It moves the columns and rows
// that the presentation computes into its model and adds nothing of its own.
#pragma once

#include <QHash>
#include <QIcon>
#include <QTableView>
#include <array>
#include <span>
#include <vector>

#include "present/list_view.h"

namespace kvn {

class ReportModel;

class ReportList : public QTableView {
 public:
  ReportList(std::span<const ListColumn> columns, const std::array<QIcon, 4>& images,
             QWidget* parent);

  // Puts in the rows; the columns are sized from the list's width and their texts.
  void setUp(const std::vector<ListRow>& rows);
  // Rewrites texts and images of the rows set up before; writes only what changed, and fits the
  // columns again only when a text's width changed.
  void refresh(const std::vector<ListRow>& rows);

  int rowCount() const;
  int columnCount() const;
  QString text(int row, int column) const;
  // Marks a row with a background and a tooltip; an invalid colour and an empty tip unmark it.
  void markRow(int row, const QColor& background, const QString& tip);

 protected:
  // The columns fit again whenever the room for them changes: a resize, or a scroll bar that
  // comes or goes.
  bool viewportEvent(QEvent* event) override;
  // Another font measures every text anew.
  void changeEvent(QEvent* event) override;

 private:
  // The columns' widths by their rules, widened where a text would be cut.
  void fitColumns();
  int neededWidth(int column) const;
  void measureHeads();
  void measureAll();
  int advanceOf(const QString& text);

  std::span<const ListColumn> columns_;
  ReportModel* model_;
  // The advance of every cell's text, [row][column], measured when the text changes: the lists
  // are refreshed at every status read, and shaping every text again each time to fit the columns
  // cost most of the window's time.
  std::vector<std::vector<int>> advances_;
  // The advances of the texts seen so far: the readings of a steady controller come back again
  // and again, and measuring one means shaping it.
  QHash<QString, int> measured_;
  std::vector<int> headAdvances_;  // of the column headings, which change only with the font
};

}  // namespace kvn
