// The table cells drawn from kept laid-out texts: a text wider than its cell stops at the cell's
// edge, whichever way it is aligned, and leaves the neighbouring cells as they were.
#include <QTableWidget>
#include <QtTest>

#include "ui/monitor/cached_text_delegate.h"

using namespace kvn;

namespace {

constexpr int kNarrow = 40;

// A table of three columns whose middle one is narrow and holds TEXT, aligned as told.
std::unique_ptr<QTableWidget> Table(const QString& text, Qt::Alignment alignment, int middleWidth = kNarrow) {
  auto table = std::make_unique<QTableWidget>(1, 3);
  table->setItemDelegate(new CachedTextDelegate(table.get()));
  table->resize(300, 80);
  for (int column = 0; column < 3; ++column) table->setColumnWidth(column, column == 1 ? middleWidth : kNarrow);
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

  // A long text is laid out only as far as its cell shows it; the cell shows what the whole text
  // shows in a cell wide enough for all of it.
  void aLongTextShowsAsMuchAsTheWholeText() {
    QString hex;
    for (int byte = 0; byte < 120; ++byte) hex += QStringLiteral("%1 ").arg((byte * 37 + 11) % 256, 2, 16, QLatin1Char('0'));
    hex = hex.trimmed().toUpper();
    const int cut = 150;
    const auto narrow = Table(hex, Qt::AlignLeft, cut);
    const auto whole = Table(hex, Qt::AlignLeft, 4000);
    narrow->resize(400, 80);
    whole->resize(400, 80);
    const QRect cell = narrow->visualRect(narrow->model()->index(0, 1));
    // Up to where the narrow cell's text stops, short of its margin.
    const QRect shown(cell.left(), cell.top(), cell.width() - 8, cell.height());
    const QImage narrowShown = narrow->viewport()->grab().toImage().copy(shown);
    const QImage wholeShown = whole->viewport()->grab().toImage().copy(shown);
    QCOMPARE(narrowShown, wholeShown);
    QVERIFY(narrowShown != Table(QString(), Qt::AlignLeft, cut)->viewport()->grab().toImage().copy(shown));
  }
};

QTEST_MAIN(CachedTextDelegateTest)
#include "cached_text_delegate_test.moc"
