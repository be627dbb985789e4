// What each command sends, what it expects back and what follows it. One row per command code;
// the engine performs every command from its row.
#pragma once

#include <cstdint>

#include "link/blocks.h"

namespace kvn {

// Where the data bytes of a function 16 request come from (wire order).
enum class Payload : std::uint8_t {
  None,           // function 3
  SettingsTx,     // the block, converted, then two zero bytes
  CalibrationTx,  // the block, converted, then two zero bytes
  RegulationTx,   // the block, converted, then two zero bytes
  SerialNumber,   // versionData bytes 2..5, the sequence number converted
  Calibrate,      // calibChannel, calibPoint
  Zero,           // 0, 0
  Outputs,        // dOutMask, dOutValues
  Address,        // newAddress, newAddress
  Dac,            // DAC 1 selected, dac1Value, DAC 2 selected, dac2Value
  DrivePower,     // 0, vfdPower
  FlashRecord,    // the whole flashRecord (130 bytes)
  FlashAddress,   // flashRecord bytes 0 and 1
};

// What a good answer is kept as.
enum class Store : std::uint8_t {
  Nothing,
  StatusRx,
  SettingsRx,
  CalibrationRx,
  RegulationRx,
  VersionData,
  DeviceName,  // compared with the model name, never stored
  ReadBack,    // the 128 data bytes of a flash block
};

enum class ReadFlag : std::uint8_t { None, Calibration, Regulation, Settings, Version };

inline constexpr int kNoDelay = -1;      // the command leaves the pending wait as it found it
inline constexpr int kPollingRule = -2;  // the status read chooses what follows

struct CommandSpec {
  int code;
  std::uint8_t function;
  std::uint16_t firstRegister;
  std::uint16_t count;
  std::uint16_t expected;   // bytes of the answer; 0: no answer is read
  std::uint16_t timeoutMs;
  Payload payload;
  Store store;
  ReadFlag flagSet;         // on success
  ReadFlag flagCleared;     // on success
  int next;                 // command after success, or kPollingRule
  int delay;                // ticks after success, kNoDelay, or kPollingRule
  bool paced;               // held back until the pending wait has run out
  bool toLoad;              // the load receiver hears of it first
};

// The row of a command code, or nullptr for a code that is never placed.
const CommandSpec* FindCommand(int code);

}  // namespace kvn
