// The poll line's rules: how the window reacts to a link result (code, flag) that the engine posts.
// Flag 0 announces a command, flag 1 reports its success; CMD_ErrorSIO reports a failed exchange
// whatever its flag. Codes that name no command are ignored.
#pragma once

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
  const char* label;
  bool countReply;
  bool countLinkError;
  ResultWork work;
};

ResultReaction ReactToResult(int code, int flag);

// The poll line's command label while the engine has no port: no poll is running.
inline constexpr const char* kPortNotOpenText = "COM порт не открыт";

// Black on green, white on red while the label shows a failed exchange (shownCommand 111).
LabelColours CommandLabelColours(int shownCommand);

}  // namespace kvn
