#include "ui/monitor/cached_text_delegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QtMath>

namespace kvn {
namespace {

// Enough for several screens of cells; past it the texts are laid out afresh.
constexpr qsizetype kMostLaidOut = 4000;
constexpr int kWideTextMargin = 4;
// Texts up to this length are laid out whole however narrow their cell.
constexpr qsizetype kShortText = 32;
// Characters laid out past the cell's edge: shaping may set a text a little tighter than the sum
// of its characters' advances.
constexpr qsizetype kSpareCharacters = 4;

const QStyle& StyleOf(const QStyleOptionViewItem& option) {
  return option.widget != nullptr ? *option.widget->style() : *QApplication::style();
}

// The style's room either side of an item's text and of its image.
int StyleItemMargin(const QStyleOptionViewItem& option) {
  return StyleOf(option).pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

QIcon::Mode IconMode(const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_Enabled)) return QIcon::Disabled;
  return option.state & QStyle::State_Selected ? QIcon::Selected : QIcon::Normal;
}

}  // namespace

CachedTextDelegate::CachedTextDelegate(QObject* parent, Margin margin, Grid grid)
    : QStyledItemDelegate(parent), margin_(margin), grid_(grid) {}

CachedTextDelegate::LaidOutText& CachedTextDelegate::LaidOut(const QString& text) const {
  auto found = laidOut_.find(text);
  if (found != laidOut_.end()) return *found;
  if (laidOut_.size() >= kMostLaidOut) laidOut_.clear();
  QStaticText laid(text);
  laid.setTextFormat(Qt::PlainText);
  laid.setPerformanceHint(QStaticText::AggressiveCaching);
  LaidOutText entry;
  entry.text = laid;
  return *laidOut_.insert(text, entry);
}

// A left-aligned text far wider than its cell is laid out only as far as the cell shows it: the
// answer to a status read is some 360 characters of hex, of which the cell shows a third, and
// shaping them was most of what a new monitor row cost.
QString CachedTextDelegate::ShownPart(const QString& text, const QFont& font, int room) const {
  if (text.size() <= kShortText) return text;
  if (advancesFont_ != font) {
    advances_.clear();
    advancesFont_ = font;
  }
  const QFontMetricsF metrics(font);
  qreal width = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    auto found = advances_.find(text[i].unicode());
    if (found == advances_.end()) found = advances_.insert(text[i].unicode(), metrics.horizontalAdvance(text[i]));
    width += *found;
    if (width <= room) continue;
    qsizetype end = qMin(text.size(), i + 1 + kSpareCharacters);
    if (end < text.size() && text[end - 1].isHighSurrogate()) ++end;
    return text.left(end);
  }
  return text;
}

int CachedTextDelegate::TextMargin(const QStyleOptionViewItem& option) const {
  return margin_ == Margin::Style ? StyleItemMargin(option) : kWideTextMargin;
}

void CachedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  if (grid_ == Grid::View) {
    PaintCell(painter, option, index);
    return;
  }
  // The cell as the view would give it with its grid shown, then the grid's lines on its edges.
  QStyleOptionViewItem cell(option);
  cell.rect.adjust(0, 0, -1, -1);
  PaintCell(painter, cell, index);
  const QColor line = QColor::fromRgba(
      static_cast<QRgb>(StyleOf(option).styleHint(QStyle::SH_Table_GridLineColor, &option, option.widget)));
  painter->fillRect(QRect(option.rect.right(), option.rect.top(), 1, option.rect.height()), line);
  painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width() - 1, 1), line);
}

void CachedTextDelegate::PaintCell(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  // The one cell with the keyboard's focus carries the style's focus frame: the style draws it.
  if (margin_ == Margin::Style && (option.state & QStyle::State_HasFocus)) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const bool selected = option.state & QStyle::State_Selected;
  if (selected) {
    painter->fillRect(option.rect, option.palette.highlight());
  } else if (const QVariant background = index.data(Qt::BackgroundRole); background.isValid()) {
    painter->fillRect(option.rect, background.value<QBrush>());
  }
  QRect textRect = option.rect;
  if (const QVariant decoration = index.data(Qt::DecorationRole); decoration.canConvert<QIcon>()) {
    const QIcon icon = decoration.value<QIcon>();
    if (!icon.isNull()) {
      // The image sits centred in its own room at the cell's left, as the style places it.
      const int room = option.decorationSize.width() + 2 * StyleItemMargin(option);
      const QRect imageRoom(option.rect.left(), option.rect.top(), room, option.rect.height());
      icon.paint(painter, QStyle::alignedRect(option.direction, Qt::AlignCenter, option.decorationSize, imageRoom),
                 Qt::AlignCenter, IconMode(option), QIcon::Off);
      textRect.setLeft(imageRoom.right() + 1);
    }
  }
  QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return;
  const int margin = TextMargin(option);
  const int alignment = index.data(Qt::TextAlignmentRole).toInt();
  if (!(alignment & (Qt::AlignRight | Qt::AlignHCenter))) text = ShownPart(text, option.font, textRect.width() - margin);
  LaidOutText& laid = LaidOut(text);
  const QRect shownRect = option.rect.adjusted(0, 0, -margin, 0);
  painter->save();
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  const int top = option.rect.top() + (option.rect.height() - option.fontMetrics.height()) / 2;
  qreal left = textRect.left() + margin;
  if (alignment & Qt::AlignRight) {
    left = textRect.right() - margin - qCeil(laid.text.size().width());
  } else if (alignment & Qt::AlignHCenter) {
    if (laid.advance < 0 || laid.measuredWith != option.font) {
      laid.advance = QFontMetricsF(option.font).horizontalAdvance(text);
      laid.measuredWith = option.font;
    }
    left += (textRect.width() - 2 * margin - laid.advance) / 2;
  }
  // Clipping costs more than the drawing; only a text that passes its cell's edge needs it.
  if (left < option.rect.left() || left + laid.text.size().width() > shownRect.right() + 1) {
    painter->setClipRect(shownRect);
  }
  painter->setFont(option.font);
  painter->drawStaticText(QPointF(left, top), laid.text);
  painter->restore();
}

}  // namespace kvn
