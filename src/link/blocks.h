// The controller's data blocks as the tool holds them: fixed-size packed records in host
// (little-endian) order, with the controller's own field names. The engine converts them at the
// wire with one table per block (BlockSwaps), the same table in both directions.
// Multi-byte fields may sit at odd addresses: read them by value, never through a reference or a
// pointer to the field.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvn {

static_assert(std::endian::native == std::endian::little,
              "blocks and parameter files are little-endian records");

#pragma pack(push, 1)

struct Measurement {
  std::uint16_t raw;  // converter code
  float value;
};

struct FreqInput {
  std::uint32_t ticks;  // clock counts
  std::uint16_t count;  // periods in those counts
};

struct VfdState {
  std::uint8_t remote;
  std::uint8_t anable;
  std::uint8_t status;
  std::uint8_t error;
  std::uint8_t nPump;
  float f;
  std::uint8_t CASE;
  std::uint8_t CMD;
  std::uint16_t timeout;
};

struct StatusBlock {
  std::uint8_t resetFlags;
  std::uint8_t statusFlags;
  std::uint8_t alarmCode;
  std::uint8_t channelFaults;
  Measurement measurements[12];  // 0..5 channels 1..6, 6..11 outputs 1..6 in mV
  std::uint8_t outputFaults;
  std::uint8_t reserved77[2];
  std::uint8_t outputBits;
  std::uint8_t inputBitsLow;
  std::uint8_t inputBitsHigh;
  std::uint8_t reserved82[2];
  std::uint8_t analogOut[2];
  std::uint32_t freqClock;
  FreqInput freqInputs[2];  // inputs 12 and 13
  VfdState VFD;
};

struct SettingsBlock {
  std::uint8_t lossCheck;
  std::uint8_t lossTime;
  std::uint8_t reserved2;
  std::uint8_t startOutputs;
  std::uint8_t lossDefined;
  std::uint8_t lossValues;
  std::uint8_t reserved6;
  std::uint8_t shortMonitor;
  std::uint8_t dac1Start;
  std::uint8_t dac2Start;
  std::uint8_t reserved10;
  std::uint8_t openMonitor;
  std::uint16_t norm[6];
};

struct ChannelCalibration {
  std::uint16_t startCode;
  std::uint16_t codeSpan;
  float startValue;
  float valueSpan;
  std::uint16_t faultMin;
  std::uint16_t faultMax;
};

struct CalibrationBlock {
  ChannelCalibration channels[6];
  std::uint32_t quartzHz;
};

struct RegulationBlock {
  std::uint8_t controlMode;
  std::uint8_t inputRoles[13];
  std::uint8_t outputRoles[6];
  std::uint8_t analogRoles[6];
  std::uint16_t km1CheckMin;
  std::uint16_t km1CheckMax;
  std::uint16_t km2CheckMin;
  std::uint16_t km2CheckMax;
  std::uint16_t km3CheckMin;
  std::uint16_t km3CheckMax;
  std::uint16_t restartDelay;
  std::uint16_t startTime;
  std::uint16_t stopTime;
  float startFrequency;
  float stopFrequency;
};

struct VersionBlock {
  std::uint8_t major;
  std::uint8_t minor;
  std::uint8_t snYear;
  std::uint8_t snMonth;
  std::uint16_t snNumber;
};

#pragma pack(pop)

static_assert(sizeof(StatusBlock) == 115);
static_assert(offsetof(StatusBlock, measurements) == 4);
static_assert(offsetof(StatusBlock, outputFaults) == 76);
static_assert(offsetof(StatusBlock, outputBits) == 79);
static_assert(offsetof(StatusBlock, inputBitsLow) == 80);
static_assert(offsetof(StatusBlock, analogOut) == 84);
static_assert(offsetof(StatusBlock, freqClock) == 86);
static_assert(offsetof(StatusBlock, freqInputs) == 90);
static_assert(offsetof(StatusBlock, VFD) == 102);
static_assert(offsetof(StatusBlock, VFD) + offsetof(VfdState, f) == 107);
static_assert(offsetof(StatusBlock, VFD) + offsetof(VfdState, CASE) == 111);
static_assert(offsetof(StatusBlock, VFD) + offsetof(VfdState, timeout) == 113);
static_assert(sizeof(SettingsBlock) == 24);
static_assert(offsetof(SettingsBlock, norm) == 12);
static_assert(sizeof(ChannelCalibration) == 16);
static_assert(sizeof(CalibrationBlock) == 100);
static_assert(offsetof(CalibrationBlock, quartzHz) == 96);
static_assert(sizeof(RegulationBlock) == 52);
static_assert(offsetof(RegulationBlock, outputRoles) == 14);
static_assert(offsetof(RegulationBlock, analogRoles) == 20);
static_assert(offsetof(RegulationBlock, km1CheckMin) == 26);
static_assert(offsetof(RegulationBlock, stopTime) == 42);
static_assert(offsetof(RegulationBlock, startFrequency) == 44);
static_assert(offsetof(RegulationBlock, stopFrequency) == 48);
static_assert(sizeof(VersionBlock) == 6);

enum class BlockKind { Status, Settings, Calibration, Regulation, Version };

// W = 16-bit word, D = 32-bit integer, F = 32-bit float; each is reversed byte for byte.
enum class Swap : std::uint8_t { W, D, F };

struct FieldSwap {
  std::uint8_t offset;
  Swap kind;
};

std::size_t BlockSize(BlockKind kind);
// The block is read and written as half its size, without remainder, plus one register.
inline std::uint16_t BlockRegisters(BlockKind kind) {
  return static_cast<std::uint16_t>(BlockSize(kind) / 2 + 1);
}
std::span<const FieldSwap> BlockSwaps(BlockKind kind);

// Converts the multi-byte fields of a block between wire and host order, in place. The same call
// serves both directions.
void ConvertBlock(BlockKind kind, std::uint8_t* data);

}  // namespace kvn
