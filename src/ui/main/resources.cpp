/*
 * Renders the program's pictures from SVG resources at the size each caller needs: the application
 * icon at three square sizes, a strip cut into four 16-pixel list images, and the wiring diagram
 * painted onto a caller's painter. Every path registers the compiled-in resources first.
 */
#include "ui/main/resources.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Resources compiled into a static library must be registered by hand.
static void RegisterResources() {
  // A function-local static is initialised once even with concurrent first calls, so
  // Q_INIT_RESOURCE runs a single time.
  static const bool registered = [] {
    Q_INIT_RESOURCE(kvn5412ds);
    return true;
  }();
  (void)registered;
}

namespace kvn {
namespace {

constexpr int kImageSize = 16;
constexpr int kStripImages = 4;

QImage Render(const QString& resource, QSize size) {
  RegisterResources();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // Filling with transparent keeps whatever the SVG leaves undrawn see-through.
  image.fill(Qt::transparent);
  QSvgRenderer renderer(resource);
  QPainter painter(&image);
  // Without a rectangle the SVG is scaled to the whole image.
  renderer.render(&painter);
  return image;
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int side : {16, 32, 48}) {
    icon.addPixmap(QPixmap::fromImage(Render(QStringLiteral(":/kvn5412ds.svg"), {side, side})));
  }
  return icon;
}

std::array<QIcon, 4> ListImageIcons() {
  const QImage strip =
      Render(QStringLiteral(":/list_images.svg"), {kImageSize * kStripImages, kImageSize});
  std::array<QIcon, kStripImages> icons;
  for (int i = 0; i < kStripImages; ++i) {
    // Image i covers x from i*16 to i*16+15 of the strip; for example, i = 2 starts at x = 32.
    icons[i] = QIcon(QPixmap::fromImage(strip.copy(i * kImageSize, 0, kImageSize, kImageSize)));
  }
  return icons;
}

void PaintWiringDiagram(QPainter& painter, const QRectF& target) {
  RegisterResources();
  QSvgRenderer renderer(QStringLiteral(":/wiring_diagram.svg"));
  QSizeF size = renderer.defaultSize();
  // The diagram is scaled to the largest size inside target. A 400x300 diagram in an 800x800
  // target becomes 800x600, centred with 100 px above and below.
  size.scale(target.size(), Qt::KeepAspectRatio);
  QRectF placed(QPointF(), size);
  placed.moveCenter(target.center());
  renderer.render(&painter, placed);
}

}  // namespace kvn
