// The picture of the station's wiring on the regulation page, in a sunken frame.
#pragma once

#include <QFrame>

namespace kvn {

class WiringDiagram : public QFrame {
 public:
  explicit WiringDiagram(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kvn
