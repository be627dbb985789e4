// The main window's live views as kvnctl prints them: the status list, the alarm line, the output
// indicators, the channel and input lists and the version line, from the same rows the window
// shows, as text or as one JSON object.
#pragma once

#include <cstdint>
#include <ostream>

#include "kvnctl/block_fields.h"
#include "link/blocks.h"

namespace kvn::cli {

// What the views are built from: the window copies and versionData.
struct StatusSnapshot {
  std::uint8_t address;
  StatusBlock status;
  RegulationBlock regulation;
  CalibrationBlock calibration;
  VersionBlock version;
};

Json StatusJson(const StatusSnapshot& snapshot);
void PrintStatusText(std::ostream& out, const StatusSnapshot& snapshot);

}  // namespace kvn::cli
