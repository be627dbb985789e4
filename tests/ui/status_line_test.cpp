// The monitor's status line changes with every drain: a new text shows at once and never has the
// window laid out again.
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include "event_counter.h"
#include "ui/monitor/status_line.h"

using namespace kvn;

class StatusLineTest : public QObject {
  Q_OBJECT

 private slots:
  void aNewTextLaysNothingOut() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("above"), &window));
    auto* line = new StatusLine(&window);
    layout->addWidget(line);
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect placed = line->geometry();
    EventCounter counter(QEvent::LayoutRequest);
    window.installEventFilter(&counter);

    auto* label = line->findChild<QLabel*>();
    QVERIFY(label != nullptr);
    for (const QString& text : {QStringLiteral("Строк: 1"), QStringLiteral("Строк: 12 345, потеряно: 7"), QString()}) {
      line->setText(text);
      QCoreApplication::sendPostedEvents();
      QCOMPARE(label->text(), text);
      QCOMPARE(label->geometry(), QRect(QPoint(0, 0), line->size()));
    }
    QCOMPARE(counter.count, 0);
    QCOMPARE(line->geometry(), placed);

    // The window's own resize still places the line, and its label fills it.
    window.resize(400, 120);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(line->width(), placed.width() + 100);
    QCOMPARE(label->size(), line->size());
    QCOMPARE(line->height(), label->sizeHint().height());
  }
};

QTEST_MAIN(StatusLineTest)
#include "status_line_test.moc"
