// Draws table cells from laid-out texts it keeps, so that a repaint, which comes with every new
// monitor row and every status read, does not shape every visible text anew: shaping was most of
// what the monitor and the main window's lists cost the window. A cell's small image comes first,
// then its text, left, right or centred as the cell asks; a text wider than its cell is cut at the
// cell's edge.
#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace kvn {

class CachedTextDelegate : public QStyledItemDelegate {
 public:
  // How far a text keeps from its cell's edges.
  enum class Margin {
    Wide,   // the monitor's tables: a little more room than the style gives
    Style,  // where the style's item views put it, so cells look as the style draws them; the
            // cell with the keyboard's focus is left to the style, for its focus frame
  };

  // Who draws the lines between the cells.
  enum class Grid {
    View,  // the table view, around the cells it is given to repaint
    Cell,  // the delegate, along each cell's right and bottom edge, where the view would draw them:
           // the view draws every line across all it repaints, and for a few cells changed here
           // and there that cost as much as their texts
  };

  explicit CachedTextDelegate(QObject* parent, Margin margin = Margin::Wide, Grid grid = Grid::View);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  struct LaidOutText {
    QStaticText text;
    // Where the pen ends in the font measured with, which centring goes by (the painted size may
    // be wider); measured when a centred cell first asks, as most texts are never centred.
    qreal advance = -1;
    QFont measuredWith;
  };

  void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  LaidOutText& LaidOut(const QString& text) const;
  int TextMargin(const QStyleOptionViewItem& option) const;
  QString ShownPart(const QString& text, const QFont& font, int room) const;

  Margin margin_;
  Grid grid_;
  mutable QHash<QString, LaidOutText> laidOut_;
  // Advances of single characters in the font measured with: summing them needs no shaping.
  mutable QHash<char16_t, qreal> advances_;
  mutable QFont advancesFont_;
};

}  // namespace kvn
