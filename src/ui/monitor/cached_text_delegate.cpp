#include "ui/monitor/cached_text_delegate.h"

#include <QPainter>
#include <QtMath>

namespace kvn {
namespace {

// Enough for several screens of cells; past it the texts are laid out afresh.
constexpr qsizetype kMostLaidOut = 4000;
constexpr int kTextMargin = 4;

}  // namespace

const QStaticText& CachedTextDelegate::LaidOut(const QString& text) const {
  auto found = laidOut_.find(text);
  if (found != laidOut_.end()) return *found;
  if (laidOut_.size() >= kMostLaidOut) laidOut_.clear();
  QStaticText laid(text);
  laid.setTextFormat(Qt::PlainText);
  laid.setPerformanceHint(QStaticText::AggressiveCaching);
  return *laidOut_.insert(text, laid);
}

void CachedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  if (selected) {
    painter->fillRect(option.rect, option.palette.highlight());
  } else if (const QVariant background = index.data(Qt::BackgroundRole); background.isValid()) {
    painter->fillRect(option.rect, background.value<QBrush>());
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return;
  const QStaticText& laid = LaidOut(text);
  painter->save();
  painter->setClipRect(option.rect.adjusted(0, 0, -kTextMargin, 0));
  painter->setFont(option.font);
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  const int top = option.rect.top() + (option.rect.height() - option.fontMetrics.height()) / 2;
  const bool right = index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
  const int left = right ? option.rect.right() - kTextMargin - qCeil(laid.size().width())
                         : option.rect.left() + kTextMargin;
  painter->drawStaticText(QPoint(left, top), laid);
  painter->restore();
}

}  // namespace kvn
