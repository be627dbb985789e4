/*
 * A frame with a sunken panel: after the frame draws itself, the contents area is filled white and
 * PaintWiringDiagram draws the diagram into it with antialiasing.
 */
#include "ui/pages/wiring_diagram.h"

#include <QPainter>

#include "ui/main/resources.h"

namespace kvn {

WiringDiagram::WiringDiagram(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void WiringDiagram::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(contentsRect(), Qt::white);
  PaintWiringDiagram(painter, contentsRect());
}

}  // namespace kvn
