/*
 * Puts a chosen colour pair on a label by setting its palette's Window and WindowText and turning
 * background fill on; no pair turns the fill off and restores a default palette. Each path returns
 * early when the label already shows that state.
 */
#include "ui/main/label_colours.h"

#include <QPalette>

namespace kvn {
namespace {

// True only if the label already fills its background with exactly these two colours, so
// PaintLabel can skip setPalette.
bool Shows(const QLabel& label, const LabelColours& colours) {
  const QPalette& palette = label.palette();
  return label.autoFillBackground() &&
         palette.color(QPalette::Window) == ToQColor(colours.background) &&
         palette.color(QPalette::WindowText) == ToQColor(colours.text);
}

}  // namespace

QColor ToQColor(Rgb colour) { return QColor(colour.red, colour.green, colour.blue); }

void PaintLabel(QLabel& label, std::optional<LabelColours> colours) {
  if (!colours) {
    if (!label.autoFillBackground()) return;
    label.setAutoFillBackground(false);
    label.setPalette(QPalette());
    return;
  }
  if (Shows(label, *colours)) return;
  QPalette palette = label.palette();
  palette.setColor(QPalette::Window, ToQColor(colours->background));
  palette.setColor(QPalette::WindowText, ToQColor(colours->text));
  label.setPalette(palette);
  label.setAutoFillBackground(true);
}

void ShowText(QLabel& label, const QString& text) {
  if (label.text() != text) label.setText(text);
}

}  // namespace kvn
