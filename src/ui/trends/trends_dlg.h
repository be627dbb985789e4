// The trends window: the six channels over time in their physical value or in mA, and the drive
// frequency on its own axis, from the recorder's history. Non-modal; it follows the newest sample
// until paused, dragged or zoomed, and shows the values under the mouse.
#pragma once

#include <QDialog>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "app/messages.h"
#include "present/trend_texts.h"

class QCPGraph;
class QCPItemStraightLine;
class QComboBox;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace kvn {

class TrendRecorder;

class CTrendsDlg : public QDialog {
  Q_OBJECT

 public:
  CTrendsDlg(TrendRecorder& recorder, MessageSink& messages, QWidget* parent = nullptr);

  // Writes the whole history, as "Сохранить CSV" does after its file dialog; false with a message.
  bool SaveCsv(const QString& path);
  // Writes the plot as it stands, as "Сохранить PNG" does after its file dialog.
  bool SavePng(const QString& path);

  void SetSpan(int index);
  void SetUnit(TrendUnit unit);
  void SetFollowing(bool following);
  bool following() const { return following_; }
  // Hides or shows a series, as a click on its legend entry does.
  void SetSeriesVisible(int series, bool visible);
  // The readout for the sample nearest to a time on the plot, in seconds since 1970.
  void ShowReadoutAt(double seconds);

  QCustomPlot* plot() const { return plot_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void BuildPlot();
  void Reload();
  // Adds the samples recorded since the last call to the graphs; returns how many.
  std::size_t TakeNewSamples();
  void ShowNewestTime();
  bool LeaveFittedRanges(std::size_t fresh) const;
  void ReplotIfWorthIt(bool leftFit);
  void Replot();
  void OnUserMovedRange();
  void FitValueAxes();
  void OnMouseMove(QMouseEvent* event);
  void ChooseCsv();
  void ChoosePng();

  TrendRecorder& recorder_;
  MessageSink& messages_;
  QCustomPlot* plot_ = nullptr;
  QComboBox* spanBox_ = nullptr;
  QComboBox* unitBox_ = nullptr;
  QPushButton* followButton_ = nullptr;
  QLabel* readout_ = nullptr;
  QCPItemStraightLine* cursor_ = nullptr;
  std::array<QCPGraph*, kTrendSeriesCount> graphs_{};
  std::array<bool, kTrendSeriesCount> visible_;
  TrendUnit unit_ = TrendUnit::Physical;
  int spanMinutes_;
  bool following_ = true;
  bool movingRange_ = false;      // the window itself moves the axis, not the user
  std::uint64_t plotted_ = 0;     // the recorder's pushed() count the graphs hold
  double drawnNewest_ = 0;        // time of the newest read drawn, seconds since 1970
  // The values of the shown lines the axes were last fitted to, before their padding.
  struct FittedValues {
    bool found = false;
    double lower = 0;
    double upper = 0;
    // An unknown value (a current before the calibration was read) is drawn as a gap.
    bool Contains(double value) const { return std::isnan(value) || (found && lower <= value && value <= upper); }
  };
  FittedValues fittedChannels_;
  FittedValues fittedFrequency_;
};

}  // namespace kvn
