// Puts the colours a presentation rule chose onto a label; none gives the style's own colours.
#pragma once

#include <QLabel>
#include <optional>

#include "present/colours.h"

namespace kvn {

void PaintLabel(QLabel& label, std::optional<LabelColours> colours);

QColor ToQColor(Rgb colour);

}  // namespace kvn
