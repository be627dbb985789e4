// The one way the core shows a message to the user: the window shows a message box, kvnctl prints
// a line, tests record the texts.
#pragma once

#include <string>

namespace kvn {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // text is UTF-8; the user acknowledges it with OK.
  virtual void showMessage(const std::string& text) = 0;
  // A question with OK and Cancel; true for OK. A sink that cannot ask shows the text and answers
  // Cancel, so nothing waiting for the user's say goes ahead without it.
  virtual bool askOkCancel(const std::string& text) {
    showMessage(text);
    return false;
  }
  // A question with two answers, `no` the default one (Enter, Escape, the close button); true for
  // `yes`. A sink that cannot ask shows the text and answers `no`.
  virtual bool askYesNo(const std::string& text, const std::string& yes, const std::string& no) {
    (void)yes;
    (void)no;
    showMessage(text);
    return false;
  }
};

}  // namespace kvn
