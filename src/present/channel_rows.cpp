/*
 * Builds the twelve rows of the channel list from the status, regulation and calibration blocks.
 * Rows 0-5 are the measuring channels, showing value, raw code in decimal and hex, and the current
 * derived from that channel's start code and code span. Rows 6-11 are the outputs, read from the
 * same measurements array, with an empty mA cell. Each row gets the error image when its bit in
 * channelFaults or outputFaults is set.
 */
#include "present/channel_rows.h"

#include <string>
#include <utility>

#include "present/format.h"
#include "present/roles.h"

namespace kvn {
namespace {

constexpr int kChannels = 6;

// The division is integer: a list 725 pixels wide gives (725 - 125) / 4 - 2 = 148 per value
// column.
int ValueColumnWidth(int listWidth) { return (listWidth - 125) / 4 - 2; }

constexpr ListColumn kColumns[] = {
    {"№ (Описание)", Align::Centre, [](int) { return 110; }},
    {"float", Align::Centre, ValueColumnWidth},
    {"DEC", Align::Centre, ValueColumnWidth},
    {"HEX", Align::Centre, ValueColumnWidth},
    {"mA", Align::Centre, ValueColumnWidth},
};

// Bit r of the mask, counted from the lowest bit; the channel rows pass r and the output rows pass
// output - 1.
int FaultImage(std::uint8_t faults, int bit) {
  return ((faults >> bit) & 1) ? kErrorImage : kNoImage;
}

ListRow ChannelRow(int r, const StatusBlock& status, const RegulationBlock& regulation,
                   const CalibrationBlock& calibration, ListFill fill) {
  const Measurement m = status.measurements[r];
  const ChannelCalibration cal = calibration.channels[r];
  const char* tag = ChannelTag(regulation.analogRoles[r]);
  std::string name = fill == ListFill::SetUp ? Sprintf("%2d  %s ( 4-20 mA)", r + 1, tag)
                                             : Sprintf("%d  %s ( 4-20 mA)", r + 1, tag);
  // The set-up fill shows 0.000 mA whatever the code.
  const double current =
      fill == ListFill::SetUp ? 0.0 : ChannelCurrent(m.raw, cal.startCode, cal.codeSpan);
  return {{std::move(name), Sprintf("%.2f", static_cast<double>(m.value)),
           Sprintf("%5u", unsigned{m.raw}), Sprintf("0x%04X", unsigned{m.raw}),
           Sprintf("%.3f", current)},
          FaultImage(status.channelFaults, r)};
}

ListRow OutputRow(int r, const StatusBlock& status) {
  const Measurement m = status.measurements[r];
  // Row 6 is output 1 and is labelled 7 in the number column.
  const int output = r - kChannels + 1;
  return {
      {Sprintf("%2d  Выход %d (mV)", r + 1, output), Sprintf("%.0f", static_cast<double>(m.value)),
       Sprintf("%5u", unsigned{m.raw}), Sprintf("0x%04X", unsigned{m.raw}), ""},
      FaultImage(status.outputFaults, output - 1)};
}

}  // namespace

std::span<const ListColumn> ChannelColumns() { return kColumns; }

const char* ChannelTag(std::uint8_t analogRoleByte) {
  return RoleCode(analogRoleByte) == 0 ? "--" : "??";
}

double ChannelCurrent(std::uint16_t raw, std::uint16_t zero, std::uint16_t span) {
  if (span == 0) return 0.0;
  // The difference is signed so a code below the zero code gives a negative value instead of
  // wrapping. With zero 0x1000 and span 0x4000, raw 0x3000 gives 8192 * 16 / 16384 + 4 = 12 mA,
  // and raw 0x0800 gives 2 mA. Only a result below 0 is raised to 0.
  const int difference = static_cast<int>(raw) - static_cast<int>(zero);
  const double current = difference * 16.0 / span + 4.0;
  return current < 0.0 ? 0.0 : current;
}

std::vector<ListRow> ChannelRows(const StatusBlock& status, const RegulationBlock& regulation,
                                 const CalibrationBlock& calibration, ListFill fill) {
  std::vector<ListRow> rows;
  rows.reserve(kChannelRowCount);
  for (int r = 0; r < kChannels; ++r)
    rows.push_back(ChannelRow(r, status, regulation, calibration, fill));
  for (int r = kChannels; r < kChannelRowCount; ++r) rows.push_back(OutputRow(r, status));
  return rows;
}

}  // namespace kvn
