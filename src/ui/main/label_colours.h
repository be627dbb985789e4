// Puts the texts and colours a presentation rule chose onto a label; none gives the style's own
// colours. The live labels are set at every status read; a label is touched only when what it
// shows changes, so an unchanged one is neither laid out nor repainted.
#pragma once

#include <QLabel>
#include <optional>

#include "present/colours.h"

namespace kvn {

void PaintLabel(QLabel& label, std::optional<LabelColours> colours);
void ShowText(QLabel& label, const QString& text);

QColor ToQColor(Rgb colour);

}  // namespace kvn
