#include "ui/monitor/status_line.h"

#include <QLabel>
#include <QResizeEvent>

namespace kvn {

StatusLine::StatusLine(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
  // The label fills its own background, so the window beneath it is not painted again either.
  label_->setAutoFillBackground(true);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(label_->sizeHint().height());
}

void StatusLine::setText(const QString& text) { label_->setText(text); }

void StatusLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  label_->setFixedSize(event->size());
}

}  // namespace kvn
