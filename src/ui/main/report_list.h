// A report-style list with grid lines and a small image per row. It moves the columns and rows
// that the presentation computes into the widget and adds nothing of its own.
#pragma once

#include <QHash>
#include <QIcon>
#include <QTableWidget>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "present/list_view.h"

namespace kvn {

class ReportList : public QTableWidget {
 public:
  ReportList(std::span<const ListColumn> columns, const std::array<QIcon, 4>& images,
             QWidget* parent);

  // Inserts the columns and the rows; the columns are sized from the list's width and their texts.
  void setUp(const std::vector<ListRow>& rows);
  // Rewrites texts and images of the rows set up before; writes only what changed, and fits the
  // columns again only when a text's width changed.
  void refresh(const std::vector<ListRow>& rows);

 protected:
  // The columns fit again whenever the room for them changes: a resize, or a scroll bar that
  // comes or goes.
  bool viewportEvent(QEvent* event) override;
  // Another font measures every text anew.
  void changeEvent(QEvent* event) override;

 private:
  void setColumns();
  // The columns' widths by their rules, widened where a text would be cut.
  void fitColumns();
  int neededWidth(int column) const;
  // True when a text changed its width: only then may the columns have to fit again.
  bool setRow(int row, const ListRow& content);
  void measureHeads();
  void measureAll();
  int advanceOf(const QString& text);

  std::span<const ListColumn> columns_;
  const std::array<QIcon, 4>& images_;
  // What every cell shows, [row][column], and its text's advance, measured when the text changes:
  // the lists are refreshed at every status read, and shaping every text again each time to fit
  // the columns cost most of the window's time. Comparing with the kept texts spares converting
  // every reading and asking every item.
  struct ShownCell {
    std::string text;
    int advance = 0;
  };
  std::vector<std::vector<ShownCell>> shown_;
  std::vector<int> shownImages_;  // the image of each row
  // The advances of the texts seen so far: the readings of a steady controller come back again
  // and again, and measuring one means shaping it.
  QHash<QString, int> advances_;
  std::vector<int> headAdvances_;  // of the column headings, which change only with the font
};

}  // namespace kvn
