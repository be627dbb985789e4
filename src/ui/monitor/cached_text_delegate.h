// Draws the monitor's table cells from laid-out texts it keeps, so that a repaint, which comes with
// every new row, does not shape every visible text anew: shaping was most of what the monitor cost
// the window. A text wider than its cell is cut at the cell's edge.
#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace kvn {

class CachedTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const QStaticText& LaidOut(const QString& text) const;

  mutable QHash<QString, QStaticText> laidOut_;
};

}  // namespace kvn
