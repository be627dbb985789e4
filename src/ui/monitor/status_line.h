// A line of text under the monitor's table that changes with every drain. A label in a layout
// has the whole window laid out again for each new text; this line keeps its label at a fixed
// size, the line's own, so a new text only repaints it.
#pragma once

#include <QWidget>

class QLabel;

namespace kvn {

class StatusLine : public QWidget {
 public:
  explicit StatusLine(QWidget* parent);

  void setText(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* label_;
};

}  // namespace kvn
