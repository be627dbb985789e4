// A label showing a count that grows with every read, four times a second at the usual poll. A
// plain label shapes its text afresh at each repaint, and that was the dearest single thing the
// window painted; this one keeps the ten digits' glyphs and advances of its font and sets a count
// from them. Any other text, or a look it does not set itself, it leaves to the label.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QLabel>
#include <array>

namespace kvn {

class CountLabel : public QLabel {
 public:
  explicit CountLabel(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Digits {
    QFont font;
    int dpi = 0;  // none yet: the digits are read at the first paint
    QRawFont raw;
    std::array<quint32, 10> glyphs{};
    std::array<qreal, 10> advances{};
    int ascent = 0;
  };
  // Whether the label draws as a plain one would: digits alone, from the top left of its
  // contents, with nothing between.
  bool SetsItself() const;
  const Digits& DigitsOf(const QFont& font);

  Digits digits_;
};

}  // namespace kvn
