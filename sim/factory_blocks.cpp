/*
 * Writes a new controller's parameter defaults into caller-supplied register images at the offsets
 * in layout.h. Multi-byte values go big-endian through PutU16, PutU32 and PutF32. Only the fields
 * named here are written; every other byte keeps whatever the caller's buffer held.
 */
#include "sim/factory_blocks.h"

#include <array>

#include "sim/big_endian.h"
#include "sim/layout.h"
#include "sim/live_values.h"

namespace kvn::sim {

void FillFactorySettings(std::uint8_t* image) {
  namespace s = layout::settings;
  image[s::kLossCheck] = 1;
  image[s::kLossTime] = 10;
  image[s::kStartOutputs] = 0x00;
  image[s::kLossDefined] = 0x3F;
  image[s::kLossValues] = 0x00;
  image[s::kShortMonitor] = 0x3F;
  image[s::kDacStart] = 0;
  image[s::kDacStart + 1] = 0;
  image[s::kOpenMonitor] = 0x0F;
  // Each norm is 16-bit, so the six values sit two bytes apart from kNorms.
  for (int i = 0; i < kOutputs; ++i) PutU16(image + s::kNorms + 2 * i, 500);
}

void FillFactoryRegulation(std::uint8_t* image) {
  namespace r = layout::regulation;
  // One role byte per input, in input order: inputs 7 to 11 and 13 get role 0, and input 12 (index
  // 11) gets 0x25.
  constexpr std::array<std::uint8_t, kInputs> kInputRoles{0x21, 0x22, 0x23, 0x24, 0x26, 0x27, 0,
                                                          0,    0,    0,    0,    0x25, 0};
  // These are the drive roles LiveValues switches: output 1 KM1, output 2 KM2, output 3 KM3,
  // output 4 start drive, output 5 start/stop, output 6 start indicator.
  constexpr std::array<std::uint8_t, kOutputs> kOutputRoles{0x31, 0x32, 0x33, 0x30, 0x34, 0x35};
  constexpr std::array<std::uint16_t, 6> kContactorChecks{100, 900, 100, 900, 100, 900};
  // 0x20 is the value LiveValues::encodeDrive compares against to set the remote byte of the drive
  // record.
  image[r::kControlMode] = 0x20;
  for (int i = 0; i < kInputs; ++i) image[r::kInputRoles + i] = kInputRoles[i];
  for (int i = 0; i < kOutputs; ++i) image[r::kOutputRoles + i] = kOutputRoles[i];
  image[r::kAnalogRoles] = 0x25;
  for (std::size_t i = 0; i < kContactorChecks.size(); ++i) {
    PutU16(image + r::kContactorChecks + 2 * i, kContactorChecks[i]);
  }
  PutU16(image + r::kRestartDelay, 30);
  PutU16(image + r::kStartTime, 5);
  PutU16(image + r::kStopTime, 5);
  PutF32(image + r::kStartFrequency, 25.0F);
  PutF32(image + r::kStopFrequency, 10.0F);
}

void FillFactoryCalibration(std::uint8_t* image) {
  namespace c = layout::calibration;
  for (int ch = 0; ch < kChannels; ++ch) {
    std::uint8_t* record = image + ch * c::kRecordSize;
    // With these values, code 0x0CCC reads 0.0 and 0x0CCC + 0x3333 = 0x3FFF reads 10.0 through
    // LiveValues::encodeMeasurements. For example, 0x2666 reads about 5.0.
    PutU16(record + c::kStartCode, 0x0CCC);
    PutU16(record + c::kCodeSpan, 0x3333);
    PutF32(record + c::kStartValue, 0.0F);
    PutF32(record + c::kValueSpan, 10.0F);
    PutU16(record + c::kFaultMin, 0x0800);
    PutU16(record + c::kFaultMax, 0x4400);
  }
  // Offset 96 is just past the six 16-byte channel records.
  PutU32(image + c::kQuartzHz, 22'118'400);
}

}  // namespace kvn::sim
