/*
 * Turns each (code, flag) result the link engine posts into a ResultReaction: the label text to
 * show, which counter to bump, and what window work a success triggers. It also picks the label
 * and counter colours and phrases a poll failure. ReactToResult checks in a fixed order: a code
 * with no command name is ignored, CMD_ErrorSIO is a link error, a never-counted command or a
 * notice only relabels, a success is counted with its work, and any other flag changes nothing.
 */
#include "present/poll_line.h"

#include "link/commands.h"
#include "link/exchange_record.h"
#include "present/format.h"
#include "present/monitor_text.h"

namespace kvn {
namespace {

constexpr int kNotice = 0;
constexpr int kSuccess = 1;

// Reboot, name reads and the CRC erase are shown whatever their flag and never counted.
bool ShownButNeverCounted(int code) {
  return code == CMD_ReadName || code == CMD_Reboot || code == CMD_EraseCRC;
}

ResultWork WorkOnSuccess(int code) {
  switch (code) {
    case CMD_ReadStatus: return ResultWork::Status;
    case CMD_ReadCalibrate: return ResultWork::Calibration;
    case CMD_ReadSettings: return ResultWork::Settings;
    case CMD_ReadVersion: return ResultWork::Version;
    case CMD_ReadRegulate: return ResultWork::Regulation;
    case CMD_WriteAddress: return ResultWork::WriteAddress;
    default: return ResultWork::None;
  }
}

}  // namespace

ResultReaction ReactToResult(int code, int flag) {
  const char* name = CommandName(code);
  if (name == nullptr) return {nullptr, false, false, ResultWork::None};
  if (code == CMD_ErrorSIO) {
    // The flag carries the code of the command that failed.
    const char* failed = CommandName(flag);
    // Falls back to the error's own name when the flag is no known command; readingsLost is set
    // only when the failed command was a status read.
    return {failed != nullptr ? failed : name, false, true, ResultWork::None, flag == CMD_ReadStatus};
  }
  // Tested before the success case, so a reboot, name read or CRC erase that reports success only
  // relabels and is not counted.
  if (ShownButNeverCounted(code) || flag == kNotice) return {name, false, false, ResultWork::None};
  if (flag == kSuccess) return {nullptr, true, false, WorkOnSuccess(code)};
  // Flags other than 0 and 1 land here and leave label, counters and work unchanged.
  return {nullptr, false, false, ResultWork::None};
}

LabelColours CommandLabelColours(int shownCommand) {
  return shownCommand == CMD_ErrorSIO ? kAlertColours : kGoodColours;
}

std::string PollFailureText(AnswerFault fault, std::uint8_t detail, std::uint8_t address, int portNumber) {
  // A bare record carrying just the verdict and detail lets the monitor's wording be reused; the
  // address and port are appended after it.
  ExchangeRecord record;
  record.verdict = VerdictFor(fault);
  record.detail = detail;
  return MonitorVerdictText(record) + Sprintf(" (запрос к 0x%02X, COM%d)", unsigned{address}, portNumber);
}

std::optional<LabelColours> PollFailureColours(bool shown) {
  if (!shown) return std::nullopt;
  return kAlertColours;
}

std::optional<LabelColours> LinkErrorCounterColours(long count) {
  if (count == 0) return std::nullopt;
  return kLinkErrorCounterColours;
}

}  // namespace kvn
