/*
 * Models the status block's changing values. step() advances the drive sequence and, unless
 * frozen, redraws channel noise and output-voltage noise and now and then flips an input. encode()
 * builds the status image from these values and the parameter images. Outputs combine the drive's
 * automatic output roles with manual overrides, channel codes become values through the
 * calibration records, and the drive record mirrors DriveSequence. restart() returns manual
 * outputs, DACs and the drive to their start state.
 */
#include "sim/live_values.h"

#include "sim/big_endian.h"
#include "sim/layout.h"

namespace kvn::sim {
namespace {

constexpr int kChannelNoise = 4;  // codes either side of the set point
constexpr int kOutputNoiseMv = 40;
constexpr int kOutputOnMv = 24'000;
constexpr int kOutputOffMv = 30;
constexpr int kOutputFullScaleMv = 30'000;  // the output monitor's converter range
// 12-bit code range of the output monitor: 24000 mV maps to 24000 × 4095 / 30000 = 3276.
constexpr int kOutputCodes = 0x0FFF;
constexpr int kTogglingInputs = 11;        // inputs 1..11; 12 and 13 carry frequencies
constexpr unsigned kInputChangeOdds = 16;  // one input changes in about every 16th step
constexpr std::uint8_t kControlsDrive = 0x20;
constexpr std::uint8_t kPump1Output = 0x40;
constexpr std::uint8_t kPump2Output = 0x80;

// Output roles of the regulation block that the drive sequence switches.
enum OutputRole : std::uint8_t {
  kStartDrive = 0x30,
  kContactorKM1 = 0x31,
  kContactorKM2 = 0x32,
  kContactorKM3 = 0x33,
  kStartStopDrive = 0x34,
  kStartIndicator = 0x35,
};

}  // namespace

LiveValues::LiveValues(std::uint32_t seed) : random_(seed) {}

void LiveValues::step() {
  drive.step();
  // The drive is stepped before this return, so it still moves while the other values are frozen.
  if (frozen) return;
  std::uniform_int_distribution<int> channelNoise(-kChannelNoise, kChannelNoise);
  for (int ch = 0; ch < kChannels; ++ch) {
    // Each code is the set point plus noise from -4 to +4; a set point of 1000 gives 996..1004.
    channelRaw[ch] = static_cast<std::uint16_t>(setPoint_[ch] + channelNoise(random_));
  }
  std::uniform_int_distribution<int> outputNoise(-kOutputNoiseMv, kOutputNoiseMv);
  for (int& noise : outputNoiseMv_) noise = outputNoise(random_);
  // About one step in 16 flips an input, and a second draw picks which of inputs 1..11 it is.
  if (random_() % kInputChangeOdds == 0) {
    inputBits ^= static_cast<std::uint16_t>(1U << (random_() % kTogglingInputs));
  }
}

// Channel set points, inputs and the status and alarm fields are left as they were.
void LiveValues::restart(const ParameterImages& blocks) {
  manualMask = 0;
  manualValues = 0;
  analogOut[0] = blocks.settings[layout::settings::kDacStart];
  analogOut[1] = blocks.settings[layout::settings::kDacStart + 1];
  drive.reset();
}

void LiveValues::setChannelRaw(int channel, std::uint16_t raw) {
  // The current code is set too, so the new value shows at once, before the next step adds noise.
  setPoint_[channel] = raw;
  channelRaw[channel] = raw;
}

std::uint8_t LiveValues::automaticOutputs(const ParameterImages& blocks) const {
  // Starts from the settings' start outputs (the low six bits); an output whose role is not a
  // drive role keeps this start state.
  std::uint8_t bits = blocks.settings[layout::settings::kStartOutputs] & 0x3F;
  const bool running = drive.pump() != 0;
  for (int i = 0; i < kOutputs; ++i) {
    // The top bit of a role byte is masked off, so a role matches with or without it.
    const std::uint8_t role = blocks.regulation[layout::regulation::kOutputRoles + i] & 0x7F;
    bool on = false;
    switch (role) {
      case kContactorKM1: on = drive.mains(); break;
      case kStartDrive:
      case kContactorKM2:
      case kStartIndicator: on = running; break;
      // Start/stop stays on while the frequency ramps down after the pump is dropped.
      case kStartStopDrive: on = running || drive.frequency() > 0.0F; break;
      case kContactorKM3: on = false; break;  // the sequence runs pump 1 only
      default: continue;                      // no drive role: the start state stays
    }
    const auto bit = static_cast<std::uint8_t>(1U << i);
    bits = static_cast<std::uint8_t>(on ? bits | bit : bits & ~bit);
  }
  // Pump 1's bit 0x40 lies above the six outputs; encode keeps only the low six bits for the
  // output byte, while statusFlagsShown reads this bit.
  return running ? static_cast<std::uint8_t>(bits | kPump1Output) : bits;
}

std::uint8_t LiveValues::outputs(const ParameterImages& blocks) const {
  // Bits set in manualMask take their state from manualValues and all others are automatic; mask
  // 0x01 with values 0x01 forces output 1 on.
  return static_cast<std::uint8_t>((automaticOutputs(blocks) & ~manualMask) |
                                   (manualValues & manualMask));
}

std::uint8_t LiveValues::statusFlagsShown(std::uint8_t outputs) const {
  std::uint8_t flags = statusFlags;
  if (drive.mains()) flags |= kDriveEnableFlag;
  if (outputs & kPump1Output) flags |= kPump1EnableFlag;
  if (outputs & kPump2Output) flags |= kPump2EnableFlag;
  return flags;
}

void LiveValues::encode(std::uint8_t* status, const ParameterImages& blocks) const {
  namespace s = layout::status;
  const std::uint8_t outs = outputs(blocks);
  status[s::kResetFlags] = resetFlags;
  status[s::kStatusFlags] = statusFlagsShown(outs);
  status[s::kAlarmCode] = alarmCode;
  status[s::kChannelFaults] = channelFaults;
  encodeMeasurements(status, blocks, outs);
  status[s::kOutputFaults] = outputFaults;
  status[s::kOutputBits] = outs & 0x3F;
  status[s::kInputBitsLow] = static_cast<std::uint8_t>(inputBits);
  // Five bits from the high byte cover inputs 9 to 13.
  status[s::kInputBitsHigh] = static_cast<std::uint8_t>(inputBits >> 8 & 0x1F);
  status[s::kAnalogOut] = analogOut[0];
  status[s::kAnalogOut + 1] = analogOut[1];
  PutU32(status + s::kFreqClock, freqClock);
  for (std::size_t i = 0; i < freqInputs.size(); ++i) {
    std::uint8_t* record = status + s::kFreqInputs + i * s::kFreqInputSize;
    PutU32(record, freqInputs[i].ticks);
    PutU16(record + s::kFreqInputCount, freqInputs[i].count);
  }
  encodeDrive(status, blocks);
}

void LiveValues::encodeMeasurements(std::uint8_t* status, const ParameterImages& blocks,
                                    std::uint8_t outputs) const {
  namespace s = layout::status;
  namespace c = layout::calibration;
  for (int ch = 0; ch < kChannels; ++ch) {
    const std::uint8_t* record = blocks.calibration + ch * c::kRecordSize;
    const std::uint16_t codeSpan = GetU16(record + c::kCodeSpan);
    // Negative when the code lies below the record's start code, which gives a value below the
    // start value.
    const int fromStart = channelRaw[ch] - GetU16(record + c::kStartCode);
    // Linear from the calibration record. With the factory record, code 0x2666 gives 6554 × 10 /
    // 13107, about 5.0. A zero code span yields 0.0 rather than dividing by zero.
    const float value = codeSpan == 0 ? 0.0F
                                      : GetF32(record + c::kStartValue) +
                                            static_cast<float>(fromStart) *
                                                GetF32(record + c::kValueSpan) / codeSpan;
    std::uint8_t* at = status + s::kMeasurements + ch * s::kMeasurementSize;
    PutU16(at, channelRaw[ch]);
    PutF32(at + s::kMeasurementValue, value);
  }
  for (int i = 0; i < kOutputs; ++i) {
    // On reads about 24000 mV and off about 30 mV, each with ±40 mV of noise; clamping at 0 keeps
    // an off output's noise from going negative.
    const int millivolts = ((outputs >> i) & 1 ? kOutputOnMv : kOutputOffMv) + outputNoiseMv_[i];
    const int clamped = millivolts < 0 ? 0 : millivolts;
    std::uint8_t* at = status + s::kMeasurements + (kChannels + i) * s::kMeasurementSize;
    PutU16(at, static_cast<std::uint16_t>(clamped * kOutputCodes / kOutputFullScaleMv));
    PutF32(at + s::kMeasurementValue, static_cast<float>(clamped));
  }
}

void LiveValues::encodeDrive(std::uint8_t* status, const ParameterImages& blocks) const {
  namespace s = layout::status;
  // Running here means the frequency is above 0, unlike automaticOutputs, where running means the
  // drive feeds the pump.
  const bool running = drive.frequency() > 0.0F;
  status[s::kVfdRemote] = blocks.regulation[layout::regulation::kControlMode] == kControlsDrive;
  status[s::kVfdEnable] =
      static_cast<std::uint8_t>((drive.mains() ? 0x01 : 0) | (drive.pump() ? 0x02 : 0));
  // Bit 0x01 is set while the frequency is above 0; bit 0x02 is set once it has reached kTargetHz.
  status[s::kVfdStatus] = static_cast<std::uint8_t>(
      (running ? 0x01 : 0) | (drive.frequency() >= DriveSequence::kTargetHz ? 0x02 : 0));
  status[s::kVfdError] = 0;
  status[s::kVfdPump] = drive.pump();
  PutF32(status + s::kVfdFrequency, drive.frequency());
  status[s::kVfdCase] = drive.state();
  status[s::kVfdCommand] = drive.commanded();
  // The steps left in the current state; 0 in a final state.
  PutU16(status + s::kVfdTimeout, drive.timeout());
}

}  // namespace kvn::sim
