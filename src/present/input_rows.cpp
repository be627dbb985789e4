/*
 * Turns a status read and the regulation block's roles into the input list's rows. InputRows asks
 * InputActive for the value column and the image, and FrequencyCell reaches FrequencyText only for
 * the measuring inputs on a refresh. SameInputRows compares exactly the status fields these read,
 * so a caller can skip rebuilding the rows when it returns true.
 */
#include "present/input_rows.h"

#include <cstring>

#include "present/format.h"
#include "present/roles.h"

namespace kvn {
namespace {

// Inputs 12 and 13 measure a frequency, in the order of freqInputs.
constexpr int kFirstFrequencyInput = 11;

constexpr ListColumn kColumns[] = {
    {"№/Описание входа", Align::Centre, [](int w) { return w - 160; }},
    {"значение", Align::Centre, [](int) { return 75; }},
    {"Частота Hz", Align::Centre, [](int) { return 75; }},
};

std::string FrequencyCell(int input, const StatusBlock& status, ListFill fill) {
  // Indices 11 and 12 map to freqInputs[0] and [1]; lower inputs get an empty frequency cell.
  if (input < kFirstFrequencyInput) return "";
  if (fill == ListFill::SetUp) return "0.00";
  return FrequencyText(status.freqClock, status.freqInputs[input - kFirstFrequencyInput]);
}

}  // namespace

std::span<const ListColumn> InputColumns() { return kColumns; }

bool InputActive(const StatusBlock& status, int input) {
  // Inputs 0..7 are bits of inputBitsLow, 8..12 bits of inputBitsHigh: input 9 is bit 1 of the
  // high byte.
  const std::uint8_t bits = input < 8 ? status.inputBitsLow : status.inputBitsHigh;
  return (bits >> (input % 8)) & 1;
}

std::string FrequencyText(std::uint32_t clock, const FreqInput& measured) {
  if (measured.count == 0) return "0.00";
  // Example: clock 1000000, ticks 500, count 1 gives a period of 1000 and "1000.000".
  const double period = static_cast<double>(measured.ticks) * 2.0 / measured.count;
  const double frequency = period == 0.0 ? 0.0 : clock / period;
  return Sprintf("%.3f", frequency);
}

bool SameInputRows(const StatusBlock& a, const StatusBlock& b) {
  return a.inputBitsLow == b.inputBitsLow && a.inputBitsHigh == b.inputBitsHigh &&
         a.freqClock == b.freqClock &&
         std::memcmp(a.freqInputs, b.freqInputs, sizeof a.freqInputs) == 0;
}

std::vector<ListRow> InputRows(const StatusBlock& status, const RegulationBlock& regulation,
                               ListFill fill) {
  std::vector<ListRow> rows;
  rows.reserve(kInputRowCount);
  for (int r = 0; r < kInputRowCount; ++r) {
    const bool active = InputActive(status, r);
    // Only a refresh shows the info image for an active input; the set-up fill never does.
    const int image = fill == ListFill::Refresh && active ? kInfoImage : kNoImage;
    rows.push_back({{Sprintf("%2d   %s", r + 1, InputRoleLabel(regulation.inputRoles[r])),
                     Sprintf("%d", active ? 1 : 0), FrequencyCell(r, status, fill)},
                    image});
  }
  return rows;
}

}  // namespace kvn
