// The poll line's rules: how the window reacts to a link result (code, flag) that the engine posts.
// Flag 0 announces a command, flag 1 reports its success; CMD_ErrorSIO reports a failed exchange
// whatever its flag. Codes that name no command are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/frames.h"
#include "present/colours.h"

namespace kvn {

// The window's own work on a success, done before the reply is counted.
enum class ResultWork {
  None,
  Status,        // copy statusRx into statusCopy, then refresh the live views
  Calibration,   // copy calibrationRx into calibrationCopy, then refresh the calibration page
  Settings,      // copy settingsRx into settingsCopy, then refresh the outputs/address page
  Version,       // show the version line from versionData
  Regulation,    // copy regulationRx into regulationCopy, refresh the regulation page, then the
                 // live views (channel tags and input roles come from this block)
  WriteAddress,  // deviceAddress = newAddress, then refresh the address on the outputs/address page
};

struct ResultReaction {
  // New text of the command label, and then the code becomes shownCommand; nullptr: unchanged.
  // After a failed exchange it names the command that failed.
  const char* label;
  bool countReply;
  bool countLinkError;
  ResultWork work;
  // A status read failed: what the live views show is no longer the controller's present state.
  bool readingsLost = false;
};

ResultReaction ReactToResult(int code, int flag);

// The poll line's command label while the engine has no port: no poll is running.
inline constexpr const char* kPortNotOpenText = "COM порт не открыт";

// Black on green, white on red while the label shows a failed exchange (shownCommand 111).
LabelColours CommandLabelColours(int shownCommand);

// Why the last exchange failed, in the traffic monitor's words, with the address asked and the
// port: "Нет ответа (запрос к 0x70, COM1)", "Ответ с чужого адреса 0x71 (запрос к 0x70, COM1)".
std::string PollFailureText(AnswerFault fault, std::uint8_t detail, std::uint8_t address, int portNumber);
// The failure reason beside the counters is white on red while it shows a reason.
std::optional<LabelColours> PollFailureColours(bool shown);

// The counters of the poll line: what each counts, for its tooltip.
inline constexpr const char* kReplyCounterTip = "Успешных обменов с открытия окна";
inline constexpr const char* kLinkErrorCounterTip = "Неудачных обменов (ошибок связи) с открытия окна";
// The reply counter is always black on green; the error counter is white on red once an
// exchange has failed, and keeps the style's colours while there is none.
std::optional<LabelColours> LinkErrorCounterColours(long count);

}  // namespace kvn
