// Where the controller keeps its fields inside its register images (byte offsets from the
// first register of the area; even offsets are high bytes).
#pragma once

#include <cstddef>

namespace kvn::sim::layout {

namespace status {
inline constexpr std::size_t kResetFlags = 0;
inline constexpr std::size_t kStatusFlags = 1;
inline constexpr std::size_t kAlarmCode = 2;
inline constexpr std::size_t kChannelFaults = 3;
// Twelve records: raw code (16-bit) and value (float). 0..5 channels, 6..11 outputs in mV.
inline constexpr std::size_t kMeasurements = 4;
inline constexpr std::size_t kMeasurementSize = 6;
inline constexpr std::size_t kMeasurementValue = 2;
inline constexpr std::size_t kOutputFaults = 76;
inline constexpr std::size_t kOutputBits = 79;
inline constexpr std::size_t kInputBitsLow = 80;   // inputs 1..8
inline constexpr std::size_t kInputBitsHigh = 81;  // inputs 9..13
inline constexpr std::size_t kAnalogOut = 84;      // two bytes, DAC 1 and 2
inline constexpr std::size_t kFreqClock = 86;
// Two records for inputs 12 and 13: ticks (32-bit) and count (16-bit).
inline constexpr std::size_t kFreqInputs = 90;
inline constexpr std::size_t kFreqInputSize = 6;
inline constexpr std::size_t kFreqInputCount = 4;
// The drive record is packed by bytes, so its float and its 16-bit field straddle registers.
inline constexpr std::size_t kVfdRemote = 102;
inline constexpr std::size_t kVfdEnable = 103;
inline constexpr std::size_t kVfdStatus = 104;
inline constexpr std::size_t kVfdError = 105;
inline constexpr std::size_t kVfdPump = 106;
inline constexpr std::size_t kVfdFrequency = 107;
inline constexpr std::size_t kVfdCase = 111;
inline constexpr std::size_t kVfdCommand = 112;
inline constexpr std::size_t kVfdTimeout = 113;
}  // namespace status

namespace settings {
inline constexpr std::size_t kLossCheck = 0;
inline constexpr std::size_t kLossTime = 1;
inline constexpr std::size_t kStartOutputs = 3;
inline constexpr std::size_t kLossDefined = 4;
inline constexpr std::size_t kLossValues = 5;
inline constexpr std::size_t kShortMonitor = 7;
inline constexpr std::size_t kDacStart = 8;  // two bytes, DAC 1 and 2
inline constexpr std::size_t kOpenMonitor = 11;
inline constexpr std::size_t kNorms = 12;  // six 16-bit values
}  // namespace settings

namespace calibration {
// Six 16-byte channel records, then the quartz frequency.
inline constexpr std::size_t kRecordSize = 16;
inline constexpr std::size_t kStartCode = 0;
inline constexpr std::size_t kCodeSpan = 2;
inline constexpr std::size_t kStartValue = 4;
inline constexpr std::size_t kValueSpan = 8;
inline constexpr std::size_t kFaultMin = 12;
inline constexpr std::size_t kFaultMax = 14;
inline constexpr std::size_t kQuartzHz = 96;
}  // namespace calibration

namespace regulation {
inline constexpr std::size_t kControlMode = 0;
inline constexpr std::size_t kInputRoles = 1;        // 13 bytes
inline constexpr std::size_t kOutputRoles = 14;      // 6 bytes
inline constexpr std::size_t kAnalogRoles = 20;      // 6 bytes
inline constexpr std::size_t kContactorChecks = 26;  // KM1..KM3, Min and Max each, 16-bit
inline constexpr std::size_t kRestartDelay = 38;
inline constexpr std::size_t kStartTime = 40;
inline constexpr std::size_t kStopTime = 42;
inline constexpr std::size_t kStartFrequency = 44;
inline constexpr std::size_t kStopFrequency = 48;
}  // namespace regulation

}  // namespace kvn::sim::layout
