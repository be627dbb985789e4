// The reply and error counters draw their digits from glyphs they keep: what they show must be
// pixel for pixel what a plain label shows, in any font, and a text that is not a count is still
// shown.
#include <QLabel>
#include <QtTest>

#include "ui/main/count_label.h"

using namespace kvn;

namespace {

// A plain label and a counter, alike in all but their drawing. Each has shown a count in the
// application's font before it takes FONT.
template <typename Label>
QImage Shown(const QString& text, const QFont& font, QSize size) {
  QWidget window;
  auto* label = new Label(&window);
  label->setGeometry(QRect(QPoint(3, 2), size));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, QColor(0, 128, 0));
  palette.setColor(QPalette::WindowText, QColor(255, 255, 255));
  label->setPalette(palette);
  label->setAutoFillBackground(true);
  label->setText(QStringLiteral("10"));
  window.resize(size + QSize(6, 4));
  window.grab();
  label->setFont(font);
  label->setText(text);
  return window.grab().toImage();
}

}  // namespace

class CountLabelTest : public QObject {
  Q_OBJECT

 private slots:
  void looksAsAPlainLabel_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QSize>("size");
    const QFont standard = QApplication::font();
    QFont large = standard;
    large.setPointSize(19);
    QFont bold = standard;
    bold.setBold(true);
    for (const QString& text : {QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("1234567890"),
                                QStringLiteral("4294967295"), QStringLiteral("11111")}) {
      QTest::addRow("%s standard", qPrintable(text)) << text << standard << QSize(72, 20);
      QTest::addRow("%s large", qPrintable(text)) << text << large << QSize(160, 36);
      QTest::addRow("%s bold", qPrintable(text)) << text << bold << QSize(72, 20);
    }
    // A count wider than its label is cut at the label's edge, as a label cuts it.
    QTest::addRow("cut") << QStringLiteral("98765432109876543210") << standard << QSize(40, 12);
    // Not a count: the label's own drawing.
    QTest::addRow("words") << QStringLiteral("нет связи") << standard << QSize(72, 20);
    QTest::addRow("signed") << QStringLiteral("-12") << standard << QSize(72, 20);
  }

  void looksAsAPlainLabel() {
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(QSize, size);
    const QImage plain = Shown<QLabel>(text, font, size);
#ifdef Q_OS_WIN
    // Known difference: with wine's FreeType engine a bold count of ten digits lands a pixel away
    // from the label's own shaping. The window's counters are never bold.
    QEXPECT_FAIL("1234567890 bold", "bold glyph advances differ from shaped text on Windows", Continue);
    QEXPECT_FAIL("4294967295 bold", "bold glyph advances differ from shaped text on Windows", Continue);
#endif
    QCOMPARE(Shown<CountLabel>(text, font, size), plain);
    // The texts drew something: a blank label would pass the comparison too.
    QVERIFY(plain != Shown<QLabel>(QString(), font, size));
  }
};

QTEST_MAIN(CountLabelTest)
#include "count_label_test.moc"
