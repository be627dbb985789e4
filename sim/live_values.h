// The controller's live state behind the status block: flags, alarm, channel codes, outputs,
// inputs, frequency inputs, DACs and the drive. Not synchronised: the device guards it.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "sim/drive.h"

namespace kvn::sim {

inline constexpr std::uint8_t kAlarmFlag = 0x02;
inline constexpr std::uint8_t kPump2EnableFlag = 0x04;
inline constexpr std::uint8_t kPump1EnableFlag = 0x08;
inline constexpr std::uint8_t kDriveEnableFlag = 0x10;
inline constexpr std::uint8_t kRestartFlag = 0x80;

inline constexpr std::uint8_t kPowerOnReset = 0x02;
inline constexpr std::uint8_t kSoftwareReset = 0x10;

inline constexpr int kChannels = 6;
inline constexpr int kOutputs = 6;
inline constexpr int kInputs = 13;

struct FrequencyInput {
  std::uint32_t ticks;
  std::uint16_t count;
};

// The parameter blocks the live values depend on, as register images.
struct ParameterImages {
  const std::uint8_t* settings;
  const std::uint8_t* regulation;
  const std::uint8_t* calibration;
};

class LiveValues {
 public:
  explicit LiveValues(std::uint32_t seed);

  // One step of the controller's life: channel noise, inputs that change, the drive sequence.
  // With `frozen` set only the drive moves, so values set from outside stay as set.
  void step();
  // A restart: manual outputs released, DACs at their start values, drive off.
  void restart(const ParameterImages& blocks);
  void setChannelRaw(int channel, std::uint16_t raw);
  // Outputs 1..6 in bits 0..5 and the two software outputs (pump enables) in bits 6 and 7.
  std::uint8_t outputs(const ParameterImages& blocks) const;
  // The 116 bytes of registers 0x0000..0x0039.
  void encode(std::uint8_t* status, const ParameterImages& blocks) const;

  std::uint8_t resetFlags = kPowerOnReset;
  std::uint8_t statusFlags = kRestartFlag;  // set bits; the drive and pump bits are added on top
  std::uint8_t alarmCode = 0;
  std::uint8_t channelFaults = 0;
  std::uint8_t outputFaults = 0;
  std::array<std::uint16_t, kChannels> channelRaw{};
  std::uint8_t manualMask = 0;       // outputs under manual control
  std::uint8_t manualValues = 0;     // their states
  std::uint16_t inputBits = 0x1801;  // bit i: input i+1 active
  std::uint32_t freqClock = 1'000'000;
  std::array<FrequencyInput, 2> freqInputs{{{10'000, 1}, {40'000, 2}}};  // 50 Hz and 25 Hz
  std::array<std::uint8_t, 2> analogOut{};
  DriveSequence drive;
  bool frozen = false;

 private:
  std::uint8_t automaticOutputs(const ParameterImages& blocks) const;
  std::uint8_t statusFlagsShown(std::uint8_t outputs) const;
  void encodeMeasurements(std::uint8_t* status, const ParameterImages& blocks,
                          std::uint8_t outputs) const;
  void encodeDrive(std::uint8_t* status, const ParameterImages& blocks) const;

  std::array<std::uint16_t, kChannels> setPoint_{};
  std::array<int, kOutputs> outputNoiseMv_{};
  std::mt19937 random_;
};

}  // namespace kvn::sim
