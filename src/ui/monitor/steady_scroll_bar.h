// A scroll bar that repaints on a change of its range or value only when it then looks different.
// The monitor's table grows by a few rows every second; a long table's slider keeps its size and
// place at the bottom as it grows, and the style's repaint of the whole bar (with the window
// beneath it) was a large share of what the open monitor cost.
#pragma once

#include <QRect>
#include <QScrollBar>

namespace kvn {

class SteadyScrollBar : public QScrollBar {
 public:
  SteadyScrollBar(Qt::Orientation orientation, QWidget* parent);

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // What a range or value change can alter in the picture: where the slider is, and the arrows,
  // which the style draws disabled at either end.
  struct Look {
    QRect slider;
    bool atMinimum = false;
    bool atMaximum = false;
    bool operator==(const Look&) const = default;
  };

  Look CurrentLook() const;

  Look painted_;
  bool lookCheckPosted_ = false;
};

}  // namespace kvn
