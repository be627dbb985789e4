/*
 * Maps bit i of the status block's outputBits to indicator i: "1" in the good colours when set,
 * "0" in the idle colours otherwise.
 */
#include "present/outputs.h"

namespace kvn {

std::array<OutputIndicator, kOutputCount> OutputIndicators(const StatusBlock& status) {
  std::array<OutputIndicator, kOutputCount> indicators{};
  for (int i = 0; i < kOutputCount; ++i) {
    const bool on = (status.outputBits >> i) & 1;
    indicators[i] = {on ? "1" : "0", on};
  }
  return indicators;
}

LabelColours OutputIndicatorColours(bool on) { return on ? kGoodColours : kIdleColours; }

}  // namespace kvn
