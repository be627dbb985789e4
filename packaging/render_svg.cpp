// Renders one of the tool's SVG pictures to a PNG: the icon theme's fixed sizes for desktops that
// draw their menus without an SVG loader, and the pictures a Qt without its SVG module (the
// Windows kit) takes from its resources instead of the SVG files.
//   render_svg SVG SIZE PNG            a square picture
//   render_svg SVG WIDTHxHEIGHT PNG
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_svg SVG SIZE|WIDTHxHEIGHT PNG\n");
    return 2;
  }
  // The wiring diagram's texts need the application's fonts; a build never needs a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  const QStringList sides = QString::fromLatin1(argv[2]).split(QLatin1Char('x'));
  const int width = sides.value(0).toInt();
  const int height = sides.size() == 1 ? width : sides.size() == 2 ? sides[1].toInt() : 0;
  if (!renderer.isValid() || width <= 0 || height <= 0) {
    std::fprintf(stderr, "render_svg: cannot render %s at size %s\n", argv[1], argv[2]);
    return 1;
  }
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
}
