#include "ui/main/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace kvn {
namespace {

// The dialog manager's average width: the advance of the 52 Latin letters, halved and rounded.
int AverageCharWidth(const QFontMetrics& metrics) {
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return (letters / 26 + 1) / 2;
}

// a * b / c rounded to the nearest integer, as the dialog manager scales.
int MulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }

}  // namespace

QFont DialogFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  baseWidth_ = AverageCharWidth(metrics);
  baseHeight_ = metrics.height();
}

int DialogUnits::x(int units) const { return MulDiv(units, baseWidth_, 4); }

int DialogUnits::y(int units) const { return MulDiv(units, baseHeight_, 8); }

QRect DialogUnits::rect(int left, int top, int width, int height) const {
  return QRect(x(left), y(top), x(width), y(height));
}

QSize DialogUnits::size(int width, int height) const { return QSize(x(width), y(height)); }

}  // namespace kvn
