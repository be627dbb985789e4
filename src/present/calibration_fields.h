// The calibration page's fields: what it shows of the calibration block, what a commit stores,
// with every conversion and limit, and the questions asked before a channel is calibrated.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/blocks.h"
#include "present/edit_fields.h"

namespace kvn {

inline constexpr int kCalibrationChannels = 6;
// Physical values lie within ±9999.99 (as the nearest floats).
inline constexpr float kCalibrationValueLimit = 9999.99F;
inline constexpr std::uint16_t kFaultLimitMax = 0xFFC0;
inline constexpr IntegerLimits kChannelNumberLimits{1, 6};

struct ChannelView {
  std::string startValue;  // "%.2f"
  std::string endValue;    // start value plus span, "%.2f"
  std::string startCode;   // "0x%04X"
  std::string endCode;     // start code plus span, not reduced to 16 bits
  std::string faultMin;    // "%04X"
  std::string faultMax;
};

struct CalibrationView {
  std::array<ChannelView, kCalibrationChannels> channels;
  std::string quartz;  // "%u"
};

CalibrationView ViewOfCalibration(const CalibrationBlock& block);

// The number of the channel to calibrate as its field shows it: calibChannel + 1.
std::string ChannelNumberText(std::uint8_t calibChannel);

// Typed fields of the page, each taken on its own into `block` (the codes, which only the
// controller sets, are never touched). A physical value beyond ±9999.99 is stored as the nearer
// end, a fault limit above FFC0 as FFC0, and shown so; what is no number is refused.
// A new start point keeps the end point where it was: the span follows.
FieldOutcome CommitStartValue(CalibrationBlock& block, int r, std::string_view text);
// A new end point: the span from the start point to it.
FieldOutcome CommitEndValue(CalibrationBlock& block, int r, std::string_view text);
FieldOutcome CommitFaultLimit(CalibrationBlock& block, int r, bool max, std::string_view text);
// Typed as a signed 32-bit number and kept as its 32 bits, so -1 stands for 4294967295.
FieldOutcome CommitQuartz(CalibrationBlock& block, std::string_view text);
// The channel to calibrate, 1..6 as typed (clamped), stored as calibChannel 0..5.
FieldOutcome CommitChannelNumber(std::string_view text, std::uint8_t& calibChannel);

// The point a channel is calibrated at: 0 the start point (4 mA), 1 the end point (20 mA).
enum class CalibrationPoint : std::uint8_t { Start = 0, End = 1 };

// The question asked before channel calibChannel + 1 is calibrated at `point`.
std::string CalibrationQuestion(CalibrationPoint point, std::uint8_t calibChannel);

}  // namespace kvn
