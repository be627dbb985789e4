#include "ui/trends/trends_dlg.h"

#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "app/status_log.h"
#include "ui/trends/trend_recorder.h"

namespace kvn {
namespace {

double Seconds(std::int64_t timeMs) { return static_cast<double>(timeMs) / 1000.0; }

QColor ColourOf(Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// Room above and below the lines, so a flat line is not drawn on the frame.
QCPRange PaddedRange(QCPRange range) {
  const double pad = range.size() > 0 ? range.size() * 0.05 : std::max(1.0, std::abs(range.center()) * 0.05);
  return QCPRange(range.lower - pad, range.upper + pad);
}

int UtcOffsetMinutes() { return QDateTime::currentDateTime().offsetFromUtc() / 60; }

}  // namespace

CTrendsDlg::CTrendsDlg(TrendRecorder& recorder, MessageSink& messages, QWidget* parent)
    : QDialog(parent), recorder_(recorder), messages_(messages), spanMinutes_(TrendSpans()[0].minutes) {
  setObjectName(QStringLiteral("trendsWindow"));
  setWindowTitle(QString::fromUtf8(kTrendsTitle));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinMaxButtonsHint);
  setModal(false);
  visible_.fill(true);
  BuildControls();
  BuildPlot();
  resize(900, 560);
  connect(&recorder_, &TrendRecorder::sampleAdded, this, [this] {
    if (!isVisible()) return;  // a hidden window catches up when it is shown again
    const std::size_t fresh = TakeNewSamples();
    if (following_) ShowNewestTime();
    ReplotIfWorthIt(LeaveFittedRanges(fresh));
  });
}

void CTrendsDlg::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);

  spanBox_ = new QComboBox(this);
  spanBox_->setObjectName(QStringLiteral("spanBox"));
  for (const TrendSpan& span : TrendSpans()) spanBox_->addItem(QString::fromUtf8(span.text));
  connect(spanBox_, &QComboBox::activated, this, &CTrendsDlg::SetSpan);
  bar->addWidget(spanBox_);

  unitBox_ = new QComboBox(this);
  unitBox_->setObjectName(QStringLiteral("unitBox"));
  for (const TrendUnitChoice& choice : TrendUnits()) unitBox_->addItem(QString::fromUtf8(choice.text));
  connect(unitBox_, &QComboBox::activated, this, [this](int index) { SetUnit(TrendUnits()[index].unit); });
  bar->addWidget(unitBox_);

  followButton_ = new QPushButton(QString::fromUtf8(kTrendPauseText), this);
  followButton_->setObjectName(QStringLiteral("followButton"));
  connect(followButton_, &QPushButton::clicked, this, [this] { SetFollowing(!following_); });
  bar->addWidget(followButton_);
  bar->addStretch();

  auto* csv = new QPushButton(QString::fromUtf8(kSaveCsvText), this);
  csv->setObjectName(QStringLiteral("saveCsvButton"));
  connect(csv, &QPushButton::clicked, this, &CTrendsDlg::ChooseCsv);
  bar->addWidget(csv);
  auto* png = new QPushButton(QString::fromUtf8(kSavePngText), this);
  png->setObjectName(QStringLiteral("savePngButton"));
  connect(png, &QPushButton::clicked, this, &CTrendsDlg::ChoosePng);
  bar->addWidget(png);

  plot_ = new QCustomPlot(this);
  plot_->setObjectName(QStringLiteral("trendPlot"));
  layout->addWidget(plot_, 1);

  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("cursorReadout"));
  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(readout_);
}

void CTrendsDlg::BuildPlot() {
  // Plain lines: antialiasing several thousand points per series costs more than it shows.
  plot_->setNotAntialiasedElements(QCP::aeAll);
  // Tick labels as everywhere else in the tool: "0.5", never the desktop's "0,5".
  plot_->setLocale(QLocale::c());
  // Solid grid lines: the default dotted ones take longer to draw than the series.
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis})
    axis->grid()->setPen(QPen(QColor(225, 225, 225), 0, Qt::SolidLine));
  auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
  ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
  ticker->setDateTimeSpec(Qt::LocalTime);
  plot_->xAxis->setTicker(ticker);
  plot_->xAxis->setLabel(QString::fromUtf8(kTimeAxisLabel));
  plot_->yAxis->setLabel(QString::fromUtf8(TrendUnits()[0].axis));
  plot_->yAxis2->setVisible(true);
  plot_->yAxis2->setLabel(QString::fromUtf8(kFrequencyAxisLabel));

  const auto series = TrendSeriesTable();
  for (int s = 0; s < kTrendSeriesCount; ++s) {
    QCPAxis* valueAxis = s == kFrequencySeries ? plot_->yAxis2 : plot_->yAxis;
    QCPGraph* graph = plot_->addGraph(plot_->xAxis, valueAxis);
    graph->setName(QString::fromUtf8(series[s].name));
    graph->setPen(QPen(ColourOf(series[s].colour), 1));
    graphs_[s] = graph;
  }
  plot_->legend->setVisible(true);
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
  connect(plot_, &QCustomPlot::legendClick, this,
          [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
            auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
            if (entry == nullptr) return;
            for (int s = 0; s < kTrendSeriesCount; ++s) {
              if (graphs_[s] == entry->plottable()) SetSeriesVisible(s, !visible_[s]);
            }
          });

  cursor_ = new QCPItemStraightLine(plot_);
  cursor_->setPen(QPen(Qt::gray, 1, Qt::DashLine));
  cursor_->setVisible(false);

  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot_->axisRect()->setRangeDrag(Qt::Horizontal);
  plot_->axisRect()->setRangeZoom(Qt::Horizontal);
  connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this] {
            if (!movingRange_) OnUserMovedRange();
          });
  connect(plot_, &QCustomPlot::mouseMove, this, &CTrendsDlg::OnMouseMove);
}

void CTrendsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Reload();
  if (following_) ShowNewestTime();
  FitValueAxes();
  Replot();
}

// Every graph afresh from the history: on showing the window and on a change of unit.
void CTrendsDlg::Reload() {
  const TrendRing& ring = recorder_.ring();
  QVector<double> keys(static_cast<int>(ring.size()));
  for (std::size_t i = 0; i < ring.size(); ++i) keys[static_cast<int>(i)] = Seconds(ring[i].timeMs);
  for (int s = 0; s < kTrendSeriesCount; ++s) {
    QVector<double> values(static_cast<int>(ring.size()));
    for (std::size_t i = 0; i < ring.size(); ++i) values[static_cast<int>(i)] = TrendValue(ring[i], s, unit_);
    graphs_[s]->setData(keys, values, true);
  }
  plotted_ = ring.pushed();
}

std::size_t CTrendsDlg::TakeNewSamples() {
  const TrendRing& ring = recorder_.ring();
  const std::uint64_t fresh = ring.pushed() - plotted_;
  if (fresh > ring.size()) {
    Reload();
    return ring.size();
  }
  for (std::size_t i = ring.size() - fresh; i < ring.size(); ++i) {
    for (int s = 0; s < kTrendSeriesCount; ++s)
      graphs_[s]->addData(Seconds(ring[i].timeMs), TrendValue(ring[i], s, unit_));
  }
  // The graphs hold what the history holds, no more.
  if (!ring.empty()) {
    for (QCPGraph* graph : graphs_) graph->data()->removeBefore(Seconds(ring[0].timeMs));
  }
  plotted_ = ring.pushed();
  return static_cast<std::size_t>(fresh);
}

void CTrendsDlg::ShowNewestTime() {
  const TrendRing& ring = recorder_.ring();
  const double newest = ring.empty() ? Seconds(QDateTime::currentMSecsSinceEpoch()) : Seconds(ring.newest().timeMs);
  movingRange_ = true;
  plot_->xAxis->setRange(newest - spanMinutes_ * 60.0, newest);
  movingRange_ = false;
}

// True when one of the newest samples of a shown series lies outside the values the axes were
// last fitted to: only then must the axes fit again at once.
bool CTrendsDlg::LeaveFittedRanges(std::size_t fresh) const {
  const TrendRing& ring = recorder_.ring();
  for (std::size_t i = ring.size() - std::min(fresh, ring.size()); i < ring.size(); ++i) {
    for (int s = 0; s < kTrendSeriesCount; ++s) {
      if (!visible_[s]) continue;
      const FittedValues& fitted = s == kFrequencySeries ? fittedFrequency_ : fittedChannels_;
      if (!fitted.Contains(TrendValue(ring[i], s, unit_))) return true;
    }
  }
  return false;
}

// Drawing every read of an hour-long view would redraw the same pixels: the view moves by a pixel
// only every few seconds there (at every read in the 1-minute view). A read is drawn when it lies
// a pixel or more right of the newest read drawn, or at once when it leaves the values the axes
// fit, as a pump starting or stopping does. Fitting looks at every sample in view, so the axes fit
// again only before a drawing.
void CTrendsDlg::ReplotIfWorthIt(bool leftFit) {
  const TrendRing& ring = recorder_.ring();
  if (ring.empty()) return;
  const double newest = Seconds(ring.newest().timeMs);
  const QCPRange keys = plot_->xAxis->range();
  // A paused view that does not show the newest time has nothing new to draw.
  if (!following_ && !keys.contains(newest)) return;
  const double pixelSeconds = keys.size() / std::max(1, plot_->axisRect()->width());
  const double sinceDrawn = newest - drawnNewest_;
  if (!leftFit && sinceDrawn >= 0 && sinceDrawn < pixelSeconds) return;
  FitValueAxes();
  Replot();
}

// At once rather than queued: a grab right after a read shows it.
void CTrendsDlg::Replot() {
  const TrendRing& ring = recorder_.ring();
  drawnNewest_ = ring.empty() ? 0.0 : Seconds(ring.newest().timeMs);
  plot_->replot();
}

// A drag or zoom by the user holds the view where the user put it; the plot redraws itself
// after it.
void CTrendsDlg::OnUserMovedRange() {
  if (following_) SetFollowing(false);
  FitValueAxes();
}

// The value axes fit the visible lines in the time shown.
void CTrendsDlg::FitValueAxes() {
  const QCPRange keys = plot_->xAxis->range();
  bool foundChannels = false;
  QCPRange channels;
  FittedValues frequency;
  for (int s = 0; s < kTrendSeriesCount; ++s) {
    if (!visible_[s]) continue;
    bool found = false;
    const QCPRange range = graphs_[s]->getValueRange(found, QCP::sdBoth, keys);
    if (!found) continue;
    if (s == kFrequencySeries) {
      plot_->yAxis2->setRange(PaddedRange(range));
      frequency = {true, range.lower, range.upper};
    } else if (!foundChannels) {
      channels = range;
      foundChannels = true;
    } else {
      channels.expand(range);
    }
  }
  if (foundChannels) plot_->yAxis->setRange(PaddedRange(channels));
  fittedChannels_ = {foundChannels, channels.lower, channels.upper};
  fittedFrequency_ = frequency;
}

void CTrendsDlg::SetSpan(int index) {
  spanMinutes_ = TrendSpans()[index].minutes;
  spanBox_->setCurrentIndex(index);
  SetFollowing(true);
}

void CTrendsDlg::SetUnit(TrendUnit unit) {
  unit_ = unit;
  for (int i = 0; i < static_cast<int>(TrendUnits().size()); ++i) {
    if (TrendUnits()[i].unit != unit) continue;
    unitBox_->setCurrentIndex(i);
    plot_->yAxis->setLabel(QString::fromUtf8(TrendUnits()[i].axis));
  }
  Reload();
  FitValueAxes();
  Replot();
}

void CTrendsDlg::SetFollowing(bool following) {
  following_ = following;
  followButton_->setText(QString::fromUtf8(following ? kTrendPauseText : kTrendFollowText));
  if (following) {
    ShowNewestTime();
    FitValueAxes();
    Replot();
  }
}

void CTrendsDlg::SetSeriesVisible(int series, bool visible) {
  visible_[series] = visible;
  graphs_[series]->setVisible(visible);
  if (QCPAbstractLegendItem* item = plot_->legend->itemWithPlottable(graphs_[series]))
    item->setTextColor(visible ? Qt::black : Qt::gray);
  FitValueAxes();
  Replot();
}

void CTrendsDlg::OnMouseMove(QMouseEvent* event) {
  if (!plot_->axisRect()->rect().contains(event->pos())) return;
  ShowReadoutAt(plot_->xAxis->pixelToCoord(event->pos().x()));
}

void CTrendsDlg::ShowReadoutAt(double seconds) {
  const TrendRing& ring = recorder_.ring();
  const auto index = NearestSample(ring, static_cast<std::int64_t>(std::llround(seconds * 1000.0)));
  if (!index) {
    readout_->setText(QString::fromUtf8(kNoSamplesText));
    return;
  }
  const TrendSample& sample = ring[*index];
  readout_->setText(QString::fromStdString(TrendReadout(sample, unit_, visible_, UtcOffsetMinutes())));
  cursor_->point1->setCoords(Seconds(sample.timeMs), 0);
  cursor_->point2->setCoords(Seconds(sample.timeMs), 1);
  cursor_->setVisible(true);
  Replot();
}

bool CTrendsDlg::SaveCsv(const QString& path) {
  const std::string local = QFile::encodeName(path).toStdString();
  const std::error_code why = WriteTrendLog(local, recorder_.ring(), LogFormat::Csv);
  if (!why) return true;
  messages_.showMessage(ExportFailedText(local, LogFileErrorText(why)));
  return false;
}

bool CTrendsDlg::SavePng(const QString& path) {
  if (plot_->savePng(path)) return true;
  // Qt's image writer does not say why.
  messages_.showMessage(ExportFailedText(QFile::encodeName(path).toStdString(), "ошибка записи"));
  return false;
}

void CTrendsDlg::ChooseCsv() {
  const QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8(kSaveCsvText), QString(),
                                                    QString::fromUtf8(kCsvFilter));
  if (!path.isEmpty()) SaveCsv(path);
}

void CTrendsDlg::ChoosePng() {
  const QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8(kSavePngText), QString(),
                                                    QString::fromUtf8(kPngFilter));
  if (!path.isEmpty()) SavePng(path);
}

}  // namespace kvn
