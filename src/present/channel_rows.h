// The channel list: six 4-20 mA measuring channels and the measured voltage of the six outputs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "link/blocks.h"
#include "present/list_view.h"

namespace kvn {

inline constexpr int kChannelRowCount = 12;

// "№ (Описание)" 110 pixels, then "float", "DEC", "HEX", "mA" at (width - 125) / 4 - 2; centred.
std::span<const ListColumn> ChannelColumns();

// "--" for a channel without a role, "??" for one with a role; the level bit does not count.
const char* ChannelTag(std::uint8_t analogRoleByte);

// Current in mA of a converter code on a channel whose 4 mA code is zero and whose 4-20 mA range
// is span codes. A span of 0 gives 0; a result below 0 gives 0; there is no upper limit.
double ChannelCurrent(std::uint16_t raw, std::uint16_t zero, std::uint16_t span);

// All twelve rows of five cells. The set-up fill pads the channel number to two places and shows
// no current yet; a refresh drops the padding of the channel rows and computes the current.
std::vector<ListRow> ChannelRows(const StatusBlock& status, const RegulationBlock& regulation,
                                 const CalibrationBlock& calibration, ListFill fill);

}  // namespace kvn
