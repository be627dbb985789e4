/*
 * Turns link results into the main window's write feedback. A serial error on a written subject
 * clears the status line and shows a message built from the engine's last failure. A write result
 * clears the line when announced; on success it also clears the sheet's marks and shows the
 * written text.
 */
#include "ui/main/write_reports.h"

#include "link/commands.h"
#include "link/frames.h"
#include "present/field_texts.h"
#include "ui/pages/pmx_sheet.h"

namespace kvn {

void WriteReports::OnResult(int code, int flag) {
  constexpr int kAnnounced = 0;
  constexpr int kSucceeded = 1;
  // For CMD_ErrorSIO the flag carries the failed command's code, which WrittenSubject checks.
  if (code == CMD_ErrorSIO && WrittenSubject(flag) != nullptr) {
    statusLine_.clear();
    // The engine keeps the verdict of the exchange that failed until its next failure.
    const auto fault = static_cast<AnswerFault>(state_.lastFailureFault.load());
    messages_.showMessage(WriteFailedText(flag, VerdictFor(fault), state_.lastFailureDetail.load(),
                                          state_.portNumber.load(), state_.deviceAddress.load()));
    return;
  }
  // Results of commands that are not writes leave the status line as it is.
  if (WrittenSubject(code) == nullptr) return;
  if (flag == kAnnounced) statusLine_.clear();
  if (flag == kSucceeded) {
    sheet_.ClearMarks(code);
    statusLine_.setText(QString::fromStdString(WrittenText(code)));
  }
}

}  // namespace kvn
