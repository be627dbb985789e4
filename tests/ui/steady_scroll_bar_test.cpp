// The monitor's scroll bar skips the repaint of a range or value change that leaves its picture
// as it was, and repaints every change that alters it: the screen always holds what a fresh paint
// of the bar gives, and that is what the style's own bar looks like.
#include <QScreen>
#include <QtTest>

#include "event_counter.h"
#include "ui/monitor/steady_scroll_bar.h"

using namespace kvn;

class SteadyScrollBarTest : public QObject {
  Q_OBJECT

 private slots:
  void repaintsOnlyAChangeThatShows() {
    QWidget window;
    window.resize(40, 300);
    auto* bar = new SteadyScrollBar(Qt::Vertical, &window);
    bar->setGeometry(10, 0, 20, 300);
    bar->setPageStep(10);
    bar->setRange(0, 100'000);  // the slider is as short as the style draws it
    bar->setValue(bar->maximum());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    EventCounter counter(QEvent::Paint);
    bar->installEventFilter(&counter);

    // Lets the bar look at its changes and paint, then compares; the fresh paint of the grab is
    // not counted.
    const auto onScreenIsFresh = [&] {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents();
      const int painted = counter.count;
      const QImage onScreen = window.screen()
                                  ->grabWindow(window.winId(), bar->x(), bar->y(), bar->width(), bar->height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
      const bool same = onScreen == bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
      counter.count = painted;
      return same;
    };

    // Rows come at the end while the view follows them: the slider stays where it is.
    for (int more = 1; more <= 3; ++more) {
      bar->setRange(0, bar->maximum() + 4);
      bar->setValue(bar->maximum());
      QVERIFY(onScreenIsFresh());
    }
    QCOMPARE(counter.count, 0);

    // It looks as the style's own bar does in the same window.
    QScrollBar plain(Qt::Vertical, &window);
    plain.setGeometry(bar->geometry());
    plain.setPageStep(bar->pageStep());
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setValue(bar->value());
    QCOMPARE(bar->grab().toImage().convertToFormat(QImage::Format_RGB32),
             plain.grab().toImage().convertToFormat(QImage::Format_RGB32));
    plain.hide();

    // Away from the end the slider moves and the arrow at the end comes alive; back at the end, a
    // short range makes the slider long.
    for (const auto& [maximum, value] : {std::pair{100'004, 50'000}, {100'004, 100'004}, {20, 20}}) {
      const int before = counter.count;
      bar->setRange(0, maximum);
      bar->setValue(value);
      QVERIFY(onScreenIsFresh());
      QVERIFY2(counter.count > before, qPrintable(QStringLiteral("%1 of %2").arg(value).arg(maximum)));
    }
  }
};

QTEST_MAIN(SteadyScrollBarTest)
#include "steady_scroll_bar_test.moc"
