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
  // A question answered with OK (true) or Cancel. A sink that cannot ask anybody shows it as a
  // message and goes on as if OK had been pressed.
  virtual bool askOkCancel(const std::string& text) {
    showMessage(text);
    return true;
  }
};

}  // namespace kvn
