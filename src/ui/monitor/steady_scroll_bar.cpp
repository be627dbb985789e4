#include "ui/monitor/steady_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace kvn {

// The bar fills its own background, in the window's colour that is beneath it anyway: its repaint
// then paints nothing of the widgets under it.
SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
  setAutoFillBackground(true);
}

// A change of range and one of value often come together (rows added, then the view follows
// them) and undo each other's look: the bar decides once both are made, as the event loop comes
// back, which is when it would paint.
void SteadyScrollBar::sliderChange(SliderChange change) {
  if (change == SliderOrientationChange) {
    QScrollBar::sliderChange(change);
    return;
  }
  if (lookCheckPosted_) return;
  lookCheckPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        lookCheckPosted_ = false;
        if (CurrentLook() != painted_) update();
      },
      Qt::QueuedConnection);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event) {
  painted_ = CurrentLook();
  QScrollBar::paintEvent(event);
}

SteadyScrollBar::Look SteadyScrollBar::CurrentLook() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
          value() == minimum(), value() == maximum()};
}

}  // namespace kvn
