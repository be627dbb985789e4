// The one way the window side shows a message: a modal box with an OK button, or OK and Cancel for a question. Where nobody can
// see a box (the offscreen and minimal platforms of CI and screenshots) the text goes to stderr
// instead, so that nothing waits for a click that never comes. Tests put a recorder in its place.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/messages.h"

namespace kvn {

class MessageBoxSink : public MessageSink {
 public:
  explicit MessageBoxSink(QWidget* owner = nullptr) : owner_(owner) {}

  // The window the boxes belong to; start-up shows its messages before the window exists.
  void setOwner(QWidget* owner) { owner_ = owner; }
  void showMessage(const std::string& text) override;
  bool askOkCancel(const std::string& text) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace kvn
