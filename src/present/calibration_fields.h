// The calibration page's fields: what it shows of the calibration block, what a commit stores,
// with every conversion and limit, and the questions asked before a channel is calibrated.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

struct ChannelEdits {
  std::string startValue;
  std::string endValue;
  std::string faultMin;
  std::string faultMax;
};

struct CalibrationEdits {
  std::array<ChannelEdits, kCalibrationChannels> channels;
  std::string channelNumber;
  std::string quartz;
};

// Takes every field into `block` (the codes, which only the controller sets, are kept) and
// returns calibChannel (0..5); each text becomes the value as stored.
std::uint8_t CommitCalibration(CalibrationEdits& edits, CalibrationBlock& block);

// The point a channel is calibrated at: 0 the start point (4 mA), 1 the end point (20 mA).
enum class CalibrationPoint : std::uint8_t { Start = 0, End = 1 };

// The question asked before channel calibChannel + 1 is calibrated at `point`.
std::string CalibrationQuestion(CalibrationPoint point, std::uint8_t calibChannel);

}  // namespace kvn
