// The trends window and the window's status log against a simulated controller: what the window
// draws, what it exports, and what a log holds across a pulled line. Every wait is a generous QTRY.
#include <QtTest>

#include <cmath>
#include <qcustomplot.h>

#include <QComboBox>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "app/status_log.h"
#include "link/commands.h"
#include "present/number_text.h"
#include "present/trend_texts.h"
#include "simulated_window.h"
#include "ui/trends/trend_recorder.h"
#include "ui/trends/trends_dlg.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 15000;

std::vector<std::string> Lines(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream stream(line);
  for (std::string cell; std::getline(stream, cell, ',');) cells.push_back(cell);
  return cells;
}

// Pixels of exactly the series' colour that the plot draws outside its legend.
int PixelsOf(QCustomPlot* plot, Rgb colour) {
  plot->replot();
  const QImage image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect legend = plot->legend->outerRect();
  const QRgb wanted = qRgb(colour.red, colour.green, colour.blue) & 0xFFFFFF;
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      count += (line[x] & 0xFFFFFF) == wanted && !legend.contains(x, y);
  }
  return count;
}

// Three seconds of reads in the one-minute view: a line some 40 pixels long.
constexpr int kSeriesPixels = 20;

// Twelve reads or more over three seconds at least. Counting reads alone is not enough: a window
// held up by a busy machine takes a burst of reads at once, all stamped within a few
// milliseconds, and their line is a dot.
bool HoldsThreeSeconds(const TrendRing& ring) {
  return ring.size() >= 12 && ring.newest().timeMs - ring[0].timeMs >= 3000;
}

}  // namespace

class TrendsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void menuOpensANonModalWindowThatDrawsEveryChannel();
  void legendUnitPauseAndCursorChangeWhatIsShown();
  void hourViewFitsAReadOutsideItsAxesAtOnce();
  void csvExportHoldsTheWholeHistory();
  void logHoldsEveryStatusReadAsTheWindowShowsIt();
  void logAcrossAPulledLineKeepsEveryRowAndSaysSo();
  void logIntoAMissingFolderSaysWhyAndStaysOff();

 private:
  CTrendsDlg* OpenTrends();
  TrendRecorder* recorder() const { return w_->window->trends(); }

  std::unique_ptr<SimulatedWindow> w_;
  QTemporaryDir dir_;
};

void TrendsTest::init() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  w_->openWindow();
}

void TrendsTest::cleanup() { w_.reset(); }

CTrendsDlg* TrendsTest::OpenTrends() {
  QAction* item = w_->menuItem(QString::fromUtf8("Тренды"));
  if (item == nullptr) return nullptr;
  item->trigger();
  return recorder()->trendsWindow();
}

void TrendsTest::menuOpensANonModalWindowThatDrawsEveryChannel() {
  CTrendsDlg* trends = OpenTrends();
  QVERIFY(trends != nullptr);
  QVERIFY(trends->isVisible());
  QVERIFY(!trends->isModal());
  QCOMPARE(trends->windowTitle(), QString::fromUtf8("Тренды"));
  // The main window goes on polling while the trends window is open.
  const int replies = w_->label("replyCounter")->text().toInt();
  QTRY_VERIFY_WITH_TIMEOUT(HoldsThreeSeconds(recorder()->ring()), kWait);
  QVERIFY(w_->label("replyCounter")->text().toInt() > replies);

  const auto series = TrendSeriesTable();
  for (int s = 0; s < kTrendChannels; ++s)
    QVERIFY2(PixelsOf(trends->plot(), series[s].colour) > kSeriesPixels, series[s].name);
  // A second choice of the menu item raises the same window.
  QCOMPARE(OpenTrends(), trends);
}

void TrendsTest::legendUnitPauseAndCursorChangeWhatIsShown() {
  CTrendsDlg* trends = OpenTrends();
  QVERIFY(trends != nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(HoldsThreeSeconds(recorder()->ring()), kWait);
  const Rgb first = TrendSeriesTable()[0].colour;

  QVERIFY(PixelsOf(trends->plot(), first) > kSeriesPixels);
  trends->SetSeriesVisible(0, false);
  QCOMPARE(PixelsOf(trends->plot(), first), 0);
  trends->SetSeriesVisible(0, true);

  // The mA view plots the currents of the same reads.
  trends->SetUnit(TrendUnit::Current);
  const TrendRing& ring = recorder()->ring();
  QCPGraph* channel = trends->plot()->graph(0);
  QCOMPARE(static_cast<std::size_t>(channel->dataCount()), ring.size());
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double plotted = channel->data()->at(static_cast<int>(i))->value;
    QVERIFY(plotted == ring[i].currents[0] || (std::isnan(plotted) && std::isnan(ring[i].currents[0])));
  }
  // Reads before the calibration's are no drop to 0 mA: their currents are not known yet.
  QVERIFY(!ring.empty() && std::isnan(ring[0].currents[0]));
  for (std::size_t i = 0; i < ring.size(); ++i) QVERIFY2(ring[i].currents[0] != 0.0, qPrintable(QString::number(i)));
  QCOMPARE(trends->findChild<QComboBox*>(QStringLiteral("unitBox"))->currentText(),
           QString::fromUtf8("Ток, мА"));

  // Paused, the time axis stays where it is while reads go on.
  trends->SetFollowing(false);
  QCOMPARE(trends->findChild<QPushButton*>(QStringLiteral("followButton"))->text(), QString::fromUtf8("Следить"));
  const QCPRange held = trends->plot()->xAxis->range();
  const std::uint64_t pushed = ring.pushed();
  QTRY_VERIFY_WITH_TIMEOUT(ring.pushed() >= pushed + 2, kWait);
  QCOMPARE(trends->plot()->xAxis->range().upper, held.upper);
  // Following again brings the newest read to the right edge.
  trends->SetFollowing(true);
  QCOMPARE(trends->plot()->xAxis->range().upper, static_cast<double>(ring.newest().timeMs) / 1000.0);
  QCOMPARE(trends->plot()->xAxis->range().size(), 60.0);
  trends->SetSpan(3);
  QCOMPARE(trends->plot()->xAxis->range().size(), 3600.0);

  // The readout names the sample nearest the cursor.
  const TrendSample& sample = ring[2];
  trends->ShowReadoutAt(static_cast<double>(sample.timeMs) / 1000.0 + 0.01);
  const QString readout = trends->findChild<QLabel*>(QStringLiteral("cursorReadout"))->text();
  QVERIFY2(readout.contains(QString::fromStdString("К1 " + FormatFixed(sample.currents[0], 3))),
           qPrintable(readout));
  QVERIFY2(readout.contains(QString::fromStdString(" F " + FormatFixed(sample.frequency, 2) + " Гц")),
           qPrintable(readout));
}

// The hour view draws only when its newest read reaches the next pixel, every few seconds; a read
// beyond the values shown, as when a pump starts, is drawn with its axes fitted at once.
void TrendsTest::hourViewFitsAReadOutsideItsAxesAtOnce() {
  CTrendsDlg* trends = OpenTrends();
  QVERIFY(trends != nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(recorder()->ring().size() >= 4, kWait);
  trends->SetSpan(3);
  TrendSample jump = recorder()->ring().newest();
  jump.timeMs += 1;
  jump.values[0] = 1.0e4f;
  jump.frequency = 500.0f;
  recorder()->Record(jump);
  QVERIFY(trends->plot()->yAxis->range().contains(1.0e4));
  QVERIFY(trends->plot()->yAxis2->range().contains(500.0));
}

void TrendsTest::csvExportHoldsTheWholeHistory() {
  CTrendsDlg* trends = OpenTrends();
  QVERIFY(trends != nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(recorder()->ring().size() >= 5, kWait);
  const QString path = dir_.filePath(QStringLiteral("export.csv"));
  QVERIFY(trends->SaveCsv(path));
  // No event ran since the export: the ring is as it was written.
  const TrendRing& ring = recorder()->ring();
  const std::vector<std::string> lines = Lines(path);
  QCOMPARE(lines.size(), ring.size() + 1);
  QCOMPARE(lines[0] + "\n", LogHeader(LogFormat::Csv));
  for (std::size_t i = 0; i < ring.size(); ++i) QCOMPARE(lines[i + 1] + "\n", LogRow(ring[i], LogFormat::Csv));

  const QString png = dir_.filePath(QStringLiteral("trends.png"));
  QVERIFY(trends->SavePng(png));
  QVERIFY(!QImage(png).isNull());
  QVERIFY(!trends->SaveCsv(dir_.filePath(QStringLiteral("missing/export.csv"))));
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  QVERIFY2(w_->messages.texts[0].find("missing/export.csv: папка не существует") != std::string::npos,
           w_->messages.texts[0].c_str());
}

// Each row carries the same read as the window: the physical values of its copy of the status
// block, and the channel list's mA cells once the controller's calibration has been read (before
// it the log leaves the currents empty).
void TrendsTest::logHoldsEveryStatusReadAsTheWindowShowsIt() {
  const std::pair<int, int> calibrationRead{CMD_ReadCalibrate, 1};
  QTRY_VERIFY_WITH_TIMEOUT(std::find(w_->handled.begin(), w_->handled.end(), calibrationRead) != w_->handled.end(),
                           kWait);
  QAction* item = w_->menuItem(QString::fromUtf8("Записывать в CSV..."));
  QVERIFY(item != nullptr);
  QVERIFY(!item->isChecked());
  const QString path = dir_.filePath(QStringLiteral("log.csv"));
  std::vector<std::vector<std::string>> shown;  // per status read: six values, six mA cells
  QObject::connect(w_->window.get(), &CPMXDlg::resultHandled, [&](int code, int flag) {
    if (code != CMD_ReadStatus || flag != 1 || !recorder()->logging()) return;
    std::vector<std::string> cells;
    for (int c = 0; c < kTrendChannels; ++c)
      cells.push_back(FormatFixed(w_->state.statusCopy.measurements[c].value, 3));
    for (int c = 0; c < kTrendChannels; ++c) cells.push_back(w_->cell("channelList", c, 4).toStdString());
    shown.push_back(cells);
  });
  QVERIFY(recorder()->StartLog(QFile::encodeName(path).toStdString()));
  QVERIFY(item->isChecked());
  QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 8, kWait);
  recorder()->StopLog();
  QVERIFY(!item->isChecked());

  const std::vector<std::string> lines = Lines(path);
  QCOMPARE(lines.size(), shown.size() + 1);
  QCOMPARE(lines[0] + "\n", LogHeader(LogFormat::Csv));
  // Rows are stamped as the window takes the reads: two reads taken at once share a time.
  std::string previous;
  for (std::size_t r = 0; r < shown.size(); ++r) {
    const std::vector<std::string> cells = Cells(lines[r + 1]);
    QCOMPARE(cells.size(), std::size_t{17});
    QVERIFY2(cells[0] >= previous, lines[r + 1].c_str());
    previous = cells[0];
    const std::vector<std::string> logged(cells.begin() + 1, cells.begin() + 1 + 2 * kTrendChannels);
    QCOMPARE(logged, shown[r]);
  }
}

void TrendsTest::logAcrossAPulledLineKeepsEveryRowAndSaysSo() {
  const QString path = dir_.filePath(QStringLiteral("pulled.csv"));
  QTRY_VERIFY_WITH_TIMEOUT(recorder()->ring().size() >= 1, kWait);
  QVERIFY(recorder()->StartLog(QFile::encodeName(path).toStdString()));
  QTRY_VERIFY_WITH_TIMEOUT(recorder()->log().rows() >= 4, kWait);

  w_->controller.faults().add(sim::FaultRule{sim::FaultKind::Silence});
  QTRY_VERIFY_WITH_TIMEOUT(!w_->messages.texts.empty(), kWait);
  const std::uint64_t rows = recorder()->log().rows();
  QCOMPARE(w_->messages.texts[0], LogLinkLostText(QFile::encodeName(path).toStdString(), rows));
  std::vector<std::string> lines = Lines(path);
  QCOMPARE(lines.size(), rows + 1);
  for (std::size_t i = 1; i < lines.size(); ++i) QCOMPARE(Cells(lines[i]).size(), std::size_t{17});

  // One message for the whole break, however many exchanges fail.
  const int errors = w_->label("linkErrorCounter")->text().toInt();
  QTRY_VERIFY_WITH_TIMEOUT(w_->label("linkErrorCounter")->text().toInt() >= errors + 2, kWait);
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});

  // Back on the line, the log goes on in the same file.
  w_->controller.faults().clear();
  QTRY_VERIFY_WITH_TIMEOUT(recorder()->log().rows() >= rows + 2, kWait);
  recorder()->StopLog();
  lines = Lines(path);
  QCOMPARE(lines.size(), recorder()->log().rows() + 1);
}

void TrendsTest::logIntoAMissingFolderSaysWhyAndStaysOff() {
  const std::string path = QFile::encodeName(dir_.filePath(QStringLiteral("missing/log.csv"))).toStdString();
  QVERIFY(!recorder()->StartLog(path));
  QVERIFY(!recorder()->logging());
  QVERIFY(!w_->menuItem(QString::fromUtf8("Записывать в CSV..."))->isChecked());
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  QCOMPARE(w_->messages.texts[0], "Не удалось создать файл " + path + ": папка не существует.");
}

QTEST_MAIN(TrendsTest)
#include "trends_test.moc"
