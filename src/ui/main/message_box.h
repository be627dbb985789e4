// The one way the window side shows a message: a modal box with an OK button, or OK and Cancel
// for a question. Where nobody can see a box (the offscreen and minimal platforms of CI and
// screenshots) the text goes to stderr instead and a question counts as Cancel, so that nothing
// waits for a click that never comes and nothing goes ahead without the user's say. Tests put a
// recorder in its place.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QMessageBox;

#include "app/messages.h"

namespace kvn {

class MessageBoxSink : public MessageSink {
 public:
  explicit MessageBoxSink(QWidget* owner = nullptr) : owner_(owner) {}

  // The window the boxes belong to; start-up shows its messages before the window exists.
  void setOwner(QWidget* owner) { owner_ = owner; }
  void showMessage(const std::string& text) override;
  bool askOkCancel(const std::string& text) override;
  bool askYesNo(const std::string& text, const std::string& yes, const std::string& no) override;
  // The box a question shows: OK and Cancel, with Escape and the window's close button answering
  // Cancel.
  static std::unique_ptr<QMessageBox> QuestionBox(const std::string& text, QWidget* owner);
  // The box a two-answer question shows: `yes`, then `no`, which is the default and the escape.
  static std::unique_ptr<QMessageBox> ChoiceBox(const std::string& text, const std::string& yes,
                                                const std::string& no, QWidget* owner);

 private:
  QPointer<QWidget> owner_;
};

}  // namespace kvn
