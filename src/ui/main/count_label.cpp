/*
 * Paints a digits-only label from cached glyphs. paintEvent first checks, through SetsItself, that
 * the label would be drawn from the top left with no margin, indent, frame or rich text. DigitsOf
 * then supplies the ten digits' glyph indexes and advances, laid out once per font and DPI, and
 * the count is drawn as one glyph run. Any other case goes to QLabel's own painting.
 */
#include "ui/main/count_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace kvn {

CountLabel::CountLabel(QWidget* parent) : QLabel(parent) {}

bool CountLabel::SetsItself() const {
  const QString shown = text();
  if (shown.isEmpty()) return false;
  for (const QChar c : shown) {
    // Only ASCII 0 to 9 pass, so each character later maps to an index 0 to 9 of the digit tables.
    if (c < u'0' || c > u'9') return false;
  }
  const Qt::Alignment aligned = QStyle::visualAlignment(layoutDirection(), alignment());
  return (aligned & (Qt::AlignLeft | Qt::AlignTop)) == (Qt::AlignLeft | Qt::AlignTop) && margin() == 0 &&
         indent() <= 0 && frameWidth() == 0 && textFormat() != Qt::RichText && isEnabled();
}

const CountLabel::Digits& CountLabel::DigitsOf(const QFont& font) {
  // Cached per font and logical DPI; a change in either lays the digits out again.
  if (digits_.font == font && digits_.dpi == logicalDpiY()) return digits_;
  // The digits laid out as a text is, so each glyph and advance is the one a plain label shows.
  QTextLayout layout(QStringLiteral("0123456789"), font, this);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  digits_ = Digits{};
  digits_.font = font;
  digits_.dpi = logicalDpiY();
  digits_.ascent = QFontMetrics(font).ascent();
  if (runs.size() == 1 && runs[0].glyphIndexes().size() == 10) {
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    const QList<QPointF> positions = runs[0].positions();
    digits_.raw = runs[0].rawFont();
    for (int d = 0; d < 10; ++d) {
      digits_.glyphs[d] = glyphs[d];
      // Each advance is the distance to the next digit's position. The last digit has no next one,
      // so its advance runs to the line's natural width.
      digits_.advances[d] = d < 9 ? positions[d + 1].x() - positions[d].x()
                                  : layout.lineAt(0).naturalTextWidth() - positions[d].x();
    }
  }
  return digits_;
}

void CountLabel::paintEvent(QPaintEvent* event) {
  if (!SetsItself()) {
    QLabel::paintEvent(event);
    return;
  }
  const Digits& digits = DigitsOf(font());
  // A font that does not draw the ten digits as one run of its own is left to the label.
  if (!digits.raw.isValid()) {
    QLabel::paintEvent(event);
    return;
  }
  const QString shown = text();
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(shown.size());
  positions.reserve(shown.size());
  const QRect contents = contentsRect();
  qreal x = contents.left();
  const qreal baseline = contents.top() + digits.ascent;
  for (const QChar c : shown) {
    const int d = c.unicode() - u'0';
    glyphs.append(digits.glyphs[d]);
    positions.append(QPointF(x, baseline));
    x += digits.advances[d];
  }
  QGlyphRun run;
  run.setRawFont(digits.raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawGlyphRun(QPointF(0, 0), run);
}

}  // namespace kvn
