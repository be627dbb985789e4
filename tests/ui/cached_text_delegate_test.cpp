// The table cells drawn from kept laid-out texts: a text wider than its cell stops at the cell's
// edge, whichever way it is aligned, and leaves the neighbouring cells as they were.
#include <QTableWidget>
#include <QtTest>

#include "ui/monitor/cached_text_delegate.h"

using namespace kvn;

namespace {

constexpr int kNarrow = 40;

// A table of three columns whose middle one is narrow and holds TEXT, aligned as told.
std::unique_ptr<QTableWidget> Table(const QString& text, Qt::Alignment alignment) {
  auto table = std::make_unique<QTableWidget>(1, 3);
  table->setItemDelegate(new CachedTextDelegate(table.get()));
  table->resize(300, 80);
  for (int column = 0; column < 3; ++column) table->setColumnWidth(column, kNarrow);
  auto* cell = new QTableWidgetItem(text);
  cell->setTextAlignment(alignment | Qt::AlignVCenter);
  table->setItem(0, 1, cell);
  return table;
}

// The picture of the columns either side of the middle one.
std::pair<QImage, QImage> Neighbours(QTableWidget& table) {
  const QImage image = table.viewport()->grab().toImage();
  const QRect middle = table.visualRect(table.model()->index(0, 1));
  const QRect left(0, 0, middle.left(), image.height());
  const QRect right(middle.right() + 1, 0, image.width() - middle.right() - 1, image.height());
  return {image.copy(left), image.copy(right)};
}

}  // namespace

class CachedTextDelegateTest : public QObject {
  Q_OBJECT

 private slots:
  void aWideTextStaysInItsCell_data() {
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << int(Qt::AlignLeft);
    QTest::newRow("centred") << int(Qt::AlignHCenter);
    QTest::newRow("right") << int(Qt::AlignRight);
  }

  void aWideTextStaysInItsCell() {
    QFETCH(int, alignment);
    const auto empty = Table(QString(), Qt::Alignment(alignment));
    const auto wide = Table(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), Qt::Alignment(alignment));
    const auto [emptyLeft, emptyRight] = Neighbours(*empty);
    const auto [wideLeft, wideRight] = Neighbours(*wide);
    QCOMPARE(wideLeft, emptyLeft);
    QCOMPARE(wideRight, emptyRight);
    // The text is drawn at all: the middle cell differs from an empty one.
    QVERIFY(wide->viewport()->grab().toImage() != empty->viewport()->grab().toImage());
  }
};

QTEST_MAIN(CachedTextDelegateTest)
#include "cached_text_delegate_test.moc"
