// The pictures for a Qt without its SVG module (the Windows kit): the same SVG files, drawn to PNG
// by the host at build time (packaging/render_svg), so that both systems show the same picture.
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "ui/main/resources.h"

// Resources compiled into a static library must be registered by hand.
static void RegisterResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(kvn5412ds_png);
    return true;
  }();
  (void)registered;
}

namespace kvn {
namespace {

constexpr int kImageSize = 16;
constexpr int kStripImages = 4;

QImage Picture(const QString& name) {
  RegisterResources();
  return QImage(QStringLiteral(":/") + name);
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int side : {16, 32, 48}) {
    icon.addPixmap(QPixmap::fromImage(Picture(QStringLiteral("kvn5412ds-%1.png").arg(side))));
  }
  return icon;
}

std::array<QIcon, 4> ListImageIcons() {
  const QImage strip = Picture(QStringLiteral("list_images.png"));
  std::array<QIcon, kStripImages> icons;
  for (int i = 0; i < kStripImages; ++i) {
    icons[i] = QIcon(QPixmap::fromImage(strip.copy(i * kImageSize, 0, kImageSize, kImageSize)));
  }
  return icons;
}

void PaintWiringDiagram(QPainter& painter, const QRectF& target) {
  const QImage diagram = Picture(QStringLiteral("wiring_diagram.png"));
  QSizeF size = diagram.size();
  size.scale(target.size(), Qt::KeepAspectRatio);
  QRectF placed(QPointF(), size);
  placed.moveCenter(target.center());
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(placed, diagram);
  painter.restore();
}

}  // namespace kvn
