// What the main window says about the writes of the parameter pages: a good write clears the
// marks of the fields it sent and says so in the status line; a failed one shows a message naming
// what was not written, the reason, the port and the address, and the marks stay.
#pragma once

#include <QLabel>

#include "app/messages.h"
#include "link/link_state.h"

namespace kvn {

class CPMXSheet;

class WriteReports {
 public:
  // `statusLine` shows the last good write until another command is reported on it.
  WriteReports(CPMXSheet& sheet, LinkState& state, MessageSink& messages, QLabel& statusLine)
      : sheet_(sheet), state_(state), messages_(messages), statusLine_(statusLine) {}

  // Every link result the window handles, as (code, flag).
  void OnResult(int code, int flag);

 private:
  CPMXSheet& sheet_;
  LinkState& state_;
  MessageSink& messages_;
  QLabel& statusLine_;
};

}  // namespace kvn
