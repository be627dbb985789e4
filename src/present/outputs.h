// The six indicators of the discrete outputs: "1" on green while an output is on, "0" on grey.
#pragma once

#include <array>

#include "link/blocks.h"
#include "present/colours.h"

namespace kvn {

inline constexpr int kOutputCount = 6;

struct OutputIndicator {
  const char* text;  // "1" or "0"
  bool on;
};

std::array<OutputIndicator, kOutputCount> OutputIndicators(const StatusBlock& status);

LabelColours OutputIndicatorColours(bool on);

}  // namespace kvn
