// The traffic monitor against a simulated controller: its table, its filters and its statistics
// follow what went over the line. The ticks come from the window's own timer, so every wait is a
// generous QTRY, never a timed assertion.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "link/commands.h"
#include "present/monitor_text.h"
#include "simulated_window.h"
#include "ui/monitor/exchange_table_model.h"
#include "ui/monitor/monitor_window.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 15000;

int Column(MonitorColumn column) { return static_cast<int>(column); }

// The statistics table's column of a title.
int StatisticsColumn(const char* title) {
  const auto titles = StatisticsColumnTitles();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (std::string_view(titles[i]) == title) return static_cast<int>(i);
  }
  return -1;
}

sim::FaultRule OneFault(sim::FaultKind kind) {
  sim::FaultRule rule;
  rule.kind = kind;
  rule.command = "status";
  rule.remaining = 1;
  return rule;
}

// The region of the paints a widget received since it was last cleared.
class PaintedArea : public QObject {
 public:
  QRegion region;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

}  // namespace

class MonitorWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void menuOpensTheMonitorAndRowsNameCommandsAndVerdicts();
  void injectedFaultsShowColouredFailureRowsWithTheirBytes_data();
  void injectedFaultsShowColouredFailureRowsWithTheirBytes();
  void pauseHoldsTheTableWhileTheLinkRuns();
  void failuresOnlyHidesGoodExchangesAndClearEmptiesTheTable();
  void rowCapKeepsTheNewestRows();
  void newRowsOnScreenLookAsAFreshPaintOfTheTable();
  void statisticsPanelCountsMatchTheRecords();
  void savingAsTextWritesTheRowsShown();
  void savingAsCaptureWritesThePacketsOfTheRowsShown();

 private:
  QTableView* table() const { return w_->window->findChild<QTableView*>(QStringLiteral("exchangeTable")); }
  QTableWidget* statistics() const { return w_->window->findChild<QTableWidget*>(QStringLiteral("statisticsTable")); }
  int rows() const { return table()->model()->rowCount(); }
  QString cell(int row, MonitorColumn column) const {
    return table()->model()->index(row, Column(column)).data().toString();
  }
  // The total row's cell under a title.
  QString total(const char* title) const {
    const QTableWidgetItem* item = statistics()->item(statistics()->rowCount() - 1, StatisticsColumn(title));
    return item ? item->text() : QString();
  }
  // The first row whose verdict cell begins with `text`, or -1.
  int rowWithVerdict(const QString& text) const {
    for (int row = 0; row < rows(); ++row) {
      if (cell(row, MonitorColumn::Verdict).startsWith(text)) return row;
    }
    return -1;
  }

  std::unique_ptr<SimulatedWindow> w_;
  MonitorWindow* monitor_ = nullptr;
};

void MonitorWindowTest::init() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  w_->openWindow();
  QAction* item = w_->menuItem(QStringLiteral("Монитор обмена"));
  QVERIFY(item != nullptr);
  item->trigger();
  monitor_ = w_->window->monitor();
  QVERIFY(monitor_ != nullptr);
}

void MonitorWindowTest::cleanup() {
  w_.reset();
  monitor_ = nullptr;
}

void MonitorWindowTest::menuOpensTheMonitorAndRowsNameCommandsAndVerdicts() {
  QVERIFY(monitor_->isVisible());
  QCOMPARE(monitor_->windowTitle(), QStringLiteral("Монитор обмена"));
  // The menu again shows the same monitor, never a second one.
  w_->menuItem(QStringLiteral("Монитор обмена"))->trigger();
  QCOMPARE(w_->window->monitor(), monitor_);

  QTRY_VERIFY_WITH_TIMEOUT(rowWithVerdict(QStringLiteral("Успешно")) >= 0 && rows() >= 4, kWait);
  bool sawStatus = false;
  for (int row = 0; row < rows(); ++row) {
    QCOMPARE(cell(row, MonitorColumn::Verdict), QStringLiteral("Успешно"));
    QVERIFY(!table()->model()->index(row, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(cell(row, MonitorColumn::Time).contains(QRegularExpression(R"(^\d\d:\d\d:\d\d\.\d\d\d$)")));
    // Every answer has its response time; on a pseudo-terminal it may be well under 0.1 ms.
    QVERIFY(!cell(row, MonitorColumn::ResponseTime).isEmpty());
    if (cell(row, MonitorColumn::Command) != QStringLiteral("CMD_ReadStatus")) continue;
    sawStatus = true;
    // The status block: 58 registers from 0x0000, and an answer of 5 + 2 * 58 bytes.
    QCOMPARE(cell(row, MonitorColumn::Request), QStringLiteral("ф.3 рег.0x0000 кол.58"));
    QVERIFY(cell(row, MonitorColumn::Sent).startsWith(QStringLiteral("70 03 00 00 00 3A ")));
    QCOMPARE(cell(row, MonitorColumn::Received).split(QLatin1Char(' ')).size(), 5 + 2 * 58);
  }
  QVERIFY(sawStatus);
}

void MonitorWindowTest::injectedFaultsShowColouredFailureRowsWithTheirBytes_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("verdict");
  QTest::addColumn<QString>("statisticsTitle");
  QTest::addColumn<bool>("bytesCame");
  QTest::newRow("bad CRC") << int(sim::FaultKind::BadCrc) << QStringLiteral("Ошибка CRC: принят 0x")
                           << QStringLiteral("CRC") << true;
  QTest::newRow("exception") << int(sim::FaultKind::Exception) << QStringLiteral("Исключение ")
                             << QStringLiteral("Исключение") << true;
  QTest::newRow("silence") << int(sim::FaultKind::Silence) << QStringLiteral("Нет ответа")
                           << QStringLiteral("Нет ответа") << false;
}

void MonitorWindowTest::injectedFaultsShowColouredFailureRowsWithTheirBytes() {
  QFETCH(int, kind);
  QFETCH(QString, verdict);
  QFETCH(QString, statisticsTitle);
  QFETCH(bool, bytesCame);
  QTRY_VERIFY_WITH_TIMEOUT(rows() >= 2, kWait);
  w_->controller.faults().add(OneFault(static_cast<sim::FaultKind>(kind)));

  QTRY_VERIFY_WITH_TIMEOUT(rowWithVerdict(verdict) >= 0, kWait);
  const int row = rowWithVerdict(verdict);
  QCOMPARE(cell(row, MonitorColumn::Command), QStringLiteral("CMD_ReadStatus"));
  const QVariant background = table()->model()->index(row, Column(MonitorColumn::Verdict)).data(Qt::BackgroundRole);
  QVERIFY(background.isValid());
  QCOMPARE(background.value<QBrush>().color(), QColor(255, 200, 200));
  QCOMPARE(cell(row, MonitorColumn::Received).isEmpty(), !bytesCame);
  QCOMPARE(cell(row, MonitorColumn::ResponseTime).isEmpty(), !bytesCame);
  if (verdict.startsWith(QStringLiteral("Ошибка CRC"))) {
    // The CRC that came is the last two bytes received, low byte first.
    const QStringList bytes = cell(row, MonitorColumn::Received).split(QLatin1Char(' '));
    QVERIFY(cell(row, MonitorColumn::Verdict).contains(bytes[bytes.size() - 1] + bytes[bytes.size() - 2]));
  }
  // Exactly one failure, the one injected, in the table and in the statistics.
  QTRY_COMPARE_WITH_TIMEOUT(total(statisticsTitle.toUtf8().constData()), QStringLiteral("1"), kWait);
  QCOMPARE(w_->controller.faults().injected(static_cast<sim::FaultKind>(kind)), 1u);
  int failures = 0;
  for (int r = 0; r < rows(); ++r) failures += cell(r, MonitorColumn::Verdict) != QStringLiteral("Успешно");
  QCOMPARE(failures, 1);
}

void MonitorWindowTest::pauseHoldsTheTableWhileTheLinkRuns() {
  QTRY_VERIFY_WITH_TIMEOUT(rows() >= 2, kWait);
  auto* pause = w_->window->findChild<QPushButton*>(QStringLiteral("pauseButton"));
  pause->click();
  QCOMPARE(pause->text(), QStringLiteral("Продолжить"));
  monitor_->DrainLog();
  const int frozenRows = rows();
  const QString frozenLast = cell(frozenRows - 1, MonitorColumn::Time);
  const int exchangesAtPause = total("Обменов").toInt();
  const std::size_t requestsAtPause = w_->controller.log().size();

  // The link goes on and the statistics count it; the table stands still.
  QTRY_VERIFY_WITH_TIMEOUT(total("Обменов").toInt() >= exchangesAtPause + 3, kWait);
  QVERIFY(w_->controller.log().size() >= requestsAtPause + 3);
  QCOMPARE(rows(), frozenRows);
  QCOMPARE(cell(frozenRows - 1, MonitorColumn::Time), frozenLast);

  // Going on, the exchanges made while paused join the table.
  pause->click();
  QCOMPARE(pause->text(), QStringLiteral("Пауза"));
  QVERIFY(rows() >= frozenRows + 3);
}

void MonitorWindowTest::failuresOnlyHidesGoodExchangesAndClearEmptiesTheTable() {
  QTRY_VERIFY_WITH_TIMEOUT(rows() >= 2, kWait);
  sim::FaultRule silence = OneFault(sim::FaultKind::Silence);
  silence.remaining = 2;
  w_->controller.faults().add(silence);
  QTRY_COMPARE_WITH_TIMEOUT(total("Нет ответа"), QStringLiteral("2"), kWait);
  const int allRows = rows();

  auto* failuresOnly = w_->window->findChild<QCheckBox*>(QStringLiteral("failuresOnlyCheck"));
  failuresOnly->setChecked(true);
  QCOMPARE(rows(), 2);
  for (int row = 0; row < 2; ++row) QCOMPARE(cell(row, MonitorColumn::Verdict), QStringLiteral("Нет ответа"));
  // Good exchanges that come on stay hidden.
  const int exchanges = total("Обменов").toInt();
  QTRY_VERIFY_WITH_TIMEOUT(total("Обменов").toInt() >= exchanges + 2, kWait);
  QCOMPARE(rows(), 2);

  failuresOnly->setChecked(false);
  QVERIFY(rows() >= allRows + 2);

  // Clearing empties the table, not the statistics; the rows then go on from the next exchange.
  w_->window->findChild<QPushButton*>(QStringLiteral("clearButton"))->click();
  QCOMPARE(rows(), 0);
  QCOMPARE(total("Нет ответа"), QStringLiteral("2"));
  QTRY_VERIFY_WITH_TIMEOUT(rows() >= 1, kWait);
}

void MonitorWindowTest::rowCapKeepsTheNewestRows() {
  QLineEdit* cap = w_->edit("rowCapEdit");
  QCOMPARE(cap->text(), QStringLiteral("10000"));
  cap->setText(QStringLiteral("10"));
  emit cap->editingFinished();
  QTRY_VERIFY_WITH_TIMEOUT(total("Обменов").toInt() >= 14, kWait);
  monitor_->DrainLog();
  QCOMPARE(rows(), 10);
  // The newest ten, in order: the last row is the latest exchange, the first nine before it.
  const ExchangeRows& kept = monitor_->model().rows();
  for (std::size_t row = 1; row < kept.size(); ++row) {
    QCOMPARE(kept.at(row).sequence, kept.at(row - 1).sequence + 1);
  }
  QCOMPARE(static_cast<int>(kept.at(kept.size() - 1).sequence - kept.at(0).sequence), 9);

  // A text that is no number keeps the cap.
  cap->setText(QStringLiteral("много"));
  emit cap->editingFinished();
  QCOMPARE(cap->text(), QStringLiteral("10"));
}

// The table paints only the rows that came and moves the others' pixels: what the screen holds
// after rows came, first below the rows shown, then past the bottom with the view following, then
// at the row cap with the oldest rows leaving at the top, followed or not, is what painting the
// whole table afresh gives; and at the cap, too, a drain paints only the new rows.
void MonitorWindowTest::newRowsOnScreenLookAsAFreshPaintOfTheTable() {
  monitor_->resize(900, 360);
  QWidget* viewport = table()->viewport();
  PaintedArea painted;
  viewport->installEventFilter(&painted);
  QRegion drainPainted;
  const auto onScreenAndFresh = [&] {
    monitor_->DrainLog();
    painted.region = QRegion();
    // Lays out what the drain changed (a view not following the rows does it from a timer of no
    // delay) and paints it; the drain's own timer is a second away.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    drainPainted = painted.region;  // before the fresh paint below
    const QRect area(viewport->mapTo(monitor_, QPoint(0, 0)), viewport->size());
    const QImage onScreen = monitor_->screen()
                                ->grabWindow(monitor_->winId(), area.x(), area.y(), area.width(), area.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return std::pair{onScreen, fresh};
  };
  QTRY_VERIFY_WITH_TIMEOUT(rows() >= 2, kWait);
  auto [below, belowFresh] = onScreenAndFresh();
  QVERIFY(!below.isNull());
  QCOMPARE(below, belowFresh);

  const int shown = viewport->height() / table()->rowHeight(0);
  for (int more = 1; more <= 3; ++more) {
    QTRY_VERIFY_WITH_TIMEOUT(total("Обменов").toInt() >= shown + 2 * more, kWait);
    auto [following, followingFresh] = onScreenAndFresh();
    QCOMPARE(following, followingFresh);
  }
  QVERIFY(rows() > shown);

  QLineEdit* cap = w_->edit("rowCapEdit");
  cap->setText(QString::number(rows()));
  emit cap->editingFinished();
  for (int more = 1; more <= 2; ++more) {
    const int exchanges = total("Обменов").toInt();
    QTRY_VERIFY_WITH_TIMEOUT(total("Обменов").toInt() >= exchanges + 2, kWait);
    auto [capped, cappedFresh] = onScreenAndFresh();
    QCOMPARE(capped, cappedFresh);
    QVERIFY2(drainPainted.boundingRect().height() < viewport->height() / 2,
             qPrintable(QStringLiteral("painted %1 of %2 rows")
                            .arg(drainPainted.boundingRect().height() / table()->rowHeight(0))
                            .arg(shown)));
  }
  table()->scrollToTop();
  const int exchanges = total("Обменов").toInt();
  QTRY_VERIFY_WITH_TIMEOUT(total("Обменов").toInt() >= exchanges + 2, kWait);
  auto [notFollowing, notFollowingFresh] = onScreenAndFresh();
  QCOMPARE(notFollowing, notFollowingFresh);
}

void MonitorWindowTest::statisticsPanelCountsMatchTheRecords() {
  w_->controller.faults().add(OneFault(sim::FaultKind::BadCrc));
  QTRY_COMPARE_WITH_TIMEOUT(total("CRC"), QStringLiteral("1"), kWait);
  monitor_->DrainLog();

  // Nothing dropped and no cap reached: every exchange recorded is a row.
  const int exchanges = total("Обменов").toInt();
  QCOMPARE(rows(), exchanges);
  int good = 0;
  for (int row = 0; row < rows(); ++row) good += cell(row, MonitorColumn::Verdict) == QStringLiteral("Успешно");
  QCOMPARE(total("Успешно").toInt(), good);
  QCOMPARE(good, exchanges - 1);

  const LinkFigures figures = monitor_->statistics().Total();
  QVERIFY(figures.times.has_value());
  QVERIFY(figures.times->min >= 0);
  QVERIFY(figures.times->min <= figures.times->median && figures.times->median <= figures.times->p95 &&
          figures.times->p95 <= figures.times->max);
  QCOMPARE(total("Успешных, %"), QString::fromStdString(GoodShareText(figures)));

  // A row per command seen, then the total.
  QCOMPARE(statistics()->rowCount(), static_cast<int>(monitor_->statistics().ByCommand().size()) + 1);

  w_->window->findChild<QPushButton*>(QStringLiteral("resetStatisticsButton"))->click();
  QCOMPARE(total("Обменов"), QStringLiteral("0"));
  QCOMPARE(total("CRC"), QStringLiteral("0"));
  QCOMPARE(rows(), exchanges);  // the table keeps its rows
}

void MonitorWindowTest::savingAsTextWritesTheRowsShown() {
  QTRY_VERIFY_WITH_TIMEOUT(rows() >= 3, kWait);
  w_->window->findChild<QPushButton*>(QStringLiteral("pauseButton"))->click();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("обмен.txt"));
  QVERIFY(monitor_->SaveText(path));

  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QCOMPARE(lines.size(), rows() + 1);
  QCOMPARE(lines[0], QStringLiteral("Время\tКоманда\tЗапрос\tРезультат\tОтвет, мс\tПередано\tПринято"));
  for (int row = 0; row < rows(); ++row) {
    const QStringList cells = lines[row + 1].split(QLatin1Char('\t'));
    QCOMPARE(cells.size(), static_cast<int>(kMonitorColumnCount));
    QCOMPARE(cells[Column(MonitorColumn::Time)], cell(row, MonitorColumn::Time));
    QCOMPARE(cells[Column(MonitorColumn::Received)], cell(row, MonitorColumn::Received));
  }
  QVERIFY(w_->messages.texts.empty());

  // A name without an extension is saved as a .txt file.
  QVERIFY(monitor_->SaveText(dir.filePath(QStringLiteral("обмен-2"))));
  QVERIFY(QFile::exists(dir.filePath(QStringLiteral("обмен-2.txt"))));
  QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("обмен-2"))));

  // A folder that is not there: nothing written, and the user is told.
  QVERIFY(!monitor_->SaveText(dir.filePath(QStringLiteral("нет/обмен.txt"))));
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  QVERIFY(QString::fromStdString(w_->messages.texts[0]).startsWith(QStringLiteral("Не удалось сохранить файл:")));
}

void MonitorWindowTest::savingAsCaptureWritesThePacketsOfTheRowsShown() {
  w_->controller.faults().add(OneFault(sim::FaultKind::Silence));
  QTRY_COMPARE_WITH_TIMEOUT(total("Нет ответа"), QStringLiteral("1"), kWait);
  w_->window->findChild<QPushButton*>(QStringLiteral("pauseButton"))->click();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("обмен.pcap"));
  QVERIFY(monitor_->SaveCapture(path));

  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The header, then per row its request and, when something came, its answer, each behind a
  // 16-byte packet header.
  qsizetype expected = 24;
  for (int row = 0; row < rows(); ++row) {
    for (const QString& frame : {cell(row, MonitorColumn::Sent), cell(row, MonitorColumn::Received)}) {
      if (!frame.isEmpty()) expected += 16 + frame.split(QLatin1Char(' ')).size();
    }
  }
  QCOMPARE(bytes.size(), expected);
  QCOMPARE(bytes.left(4), QByteArray("\xD4\xC3\xB2\xA1", 4));
  const QByteArray firstRequest = QByteArray::fromHex(cell(0, MonitorColumn::Sent).toLatin1());
  QCOMPARE(bytes.mid(24 + 16, firstRequest.size()), firstRequest);
}

QTEST_MAIN(MonitorWindowTest)
#include "monitor_window_test.moc"
