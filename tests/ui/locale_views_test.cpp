// The window on a Russian desktop: QApplication takes the C library's locale from the environment,
// which writes "," as the decimal separator, and the views still show the "." of their formats.
#include <QtTest>

#include <cstdio>
#include <cstdlib>

#include <qcustomplot.h>

#include "simulated_window.h"
#include "ui/main/pmx_dlg.h"
#include "ui/trends/trend_recorder.h"
#include "ui/trends/trends_dlg.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 15000;

}  // namespace

class LocaleViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void theCLibraryWritesCommas();
  void viewsShowTheDecimalPoint();
  void trendAxesShowTheDecimalPoint();
};

// Without this the test below would pass under "C" alone.
void LocaleViewsTest::theCLibraryWritesCommas() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  QVERIFY2(QByteArray(text) == "0,5", "ru_RU.UTF-8 is not in effect: run scripts/install-deps");
}

void LocaleViewsTest::viewsShowTheDecimalPoint() {
  SimulatedWindow w;
  QVERIFY(w.startController());
  // Channel 1: 16000 codes from 4 to 20 mA, so each code is 0.001 mA; the value spans 10 units.
  CalibrationBlock calibration{};
  calibration.channels[0].startCode = 1000;
  calibration.channels[0].codeSpan = 16000;
  calibration.channels[0].valueSpan = 10.0f;
  sim::Device& device = w.controller.device();
  QVERIFY(device.setBlock(sim::Block::Calibration, WireImage(BlockKind::Calibration, &calibration)));
  device.freezeDrift(true);
  device.setChannelRaw(0, 1000 + 8003);
  device.setFreqClock(1000000);
  device.setFreqInput(0, 10000, 1);
  w.openWindow();

  QTRY_COMPARE_WITH_TIMEOUT(w.cell("channelList", 0, 4), QStringLiteral("12.003"), kWait);
  QCOMPARE(w.cell("channelList", 0, 1), QStringLiteral("5.00"));
  QTRY_COMPARE_WITH_TIMEOUT(w.cell("inputList", 11, 2), QStringLiteral("50.000"), kWait);
  const QRegularExpression twoDecimals(QStringLiteral("^-?\\d+\\.\\d\\d$"));
  QVERIFY2(twoDecimals.match(w.cell("statusList", 18, 1)).hasMatch(),
           qPrintable(w.cell("statusList", 18, 1)));  // VFD.f
}

void LocaleViewsTest::trendAxesShowTheDecimalPoint() {
  SimulatedWindow w;
  QVERIFY(w.startController());
  w.openWindow();
  w.window->trends()->ShowTrends();
  auto* plot = w.window->trends()->trendsWindow()->findChild<QCustomPlot*>(QStringLiteral("trendPlot"));
  QVERIFY(plot != nullptr);
  plot->yAxis->setRange(0.0, 1.0);  // ticks at tenths
  plot->replot();
  const QVector<QString> labels = plot->yAxis->tickVectorLabels();
  QVERIFY(!labels.isEmpty());
  QVERIFY2(labels.contains(QStringLiteral("0.2")) || labels.contains(QStringLiteral("0.5")),
           qPrintable(QStringList(labels.begin(), labels.end()).join(u' ')));
  for (const QString& label : labels) QVERIFY2(!label.contains(u','), qPrintable(label));
}

// The program's own order: the desktop's locale is in the environment before QApplication starts.
int main(int argc, char** argv) {
  ::setenv("LANG", "ru_RU.UTF-8", 1);
  ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
  QApplication app(argc, argv);
  LocaleViewsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "locale_views_test.moc"
