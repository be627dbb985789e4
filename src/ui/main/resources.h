// Pictures from the program's resources: the application icon, the small images of the live
// lists (blank, information, warning, error, as a ListImage indexes them) and the wiring diagram.
#pragma once

#include <QIcon>
#include <QRectF>
#include <array>

class QPainter;

namespace kvn {

QIcon AppIcon();

// The 64x16 strip cut into its four 16x16 images.
std::array<QIcon, 4> ListImageIcons();

// The station's wiring diagram, drawn as large as fits into `target` with its proportions kept,
// centred: it stays sharp at any size and pixel density.
void PaintWiringDiagram(QPainter& painter, const QRectF& target);

}  // namespace kvn
