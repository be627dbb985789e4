// The outputs/address page's fields: what it shows of the settings block and of the link's
// arguments, and what a commit stores, with every conversion and limit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/blocks.h"
#include "present/edit_fields.h"

namespace kvn {

inline constexpr int kSettingsOutputs = 6;
// Output control buttons: the six hardware outputs, then the software outputs 7 and 8.
inline constexpr int kControlOutputs = 8;
// A three-state button's "not defined" state.
inline constexpr int kUndefinedState = 2;

inline constexpr IntegerLimits kAddressLimits{0x10, 0xEF};
inline constexpr IntegerLimits kPollIntervalLimits{0, 0x7FFFFFFF};
inline constexpr IntegerLimits kSnYearLimits{0, 99};
inline constexpr IntegerLimits kSnMonthLimits{1, 12};
inline constexpr IntegerLimits kSnNumberLimits{1, 999};
inline constexpr IntegerLimits kLossTimeLimits{1, 254};
inline constexpr IntegerLimits kDacLimits{0, 255};

// A bus address as the address fields show it: "%02X" in hexadecimal mode, else "%d".
std::string AddressText(std::uint8_t address, bool hexMode);
// The new address field: read in the field's radix, its low 8 bits limited to 0x10..0xEF.
CommittedInteger CommitNewAddress(std::string_view text, bool hexMode);
// Whether a "write new address" may send `address`: only one the new address field can hold.
bool AddressWritable(std::uint8_t address);
// An address field's text rewritten for the other radix: the low 8 bits of its value.
std::string AddressInRadix(std::string_view text, bool toHex);

// A pair of output bytes where one says which outputs are defined and the other their states:
// dOutMask/dOutValues, lossDefined/lossValues.
struct DefinedOutputs {
  std::uint8_t defined;
  std::uint8_t values;
};

// Output k takes a three-state button's state: 1 on, 0 off, 2 not defined. An undefined output
// keeps its value bit.
DefinedOutputs WithOutputState(DefinedOutputs outputs, int k, int state);
// The state a three-state button shows for output k.
int OutputState(DefinedOutputs outputs, int k);
// Bit k of a byte set or cleared.
std::uint8_t WithBit(std::uint8_t byte, int k, bool set);

// What the page shows of a settings block.
struct SettingsView {
  std::array<int, kSettingsOutputs> startStates;  // 0..1
  std::array<int, kSettingsOutputs> lossStates;   // 0..2
  bool lossCheck;
  std::string lossTime;
  std::array<bool, kSettingsOutputs> shortChecks;
  std::array<bool, kSettingsOutputs> openChecks;
  std::array<std::string, kSettingsOutputs> norms;
  std::array<std::string, 2> dacStarts;
};
SettingsView ViewOfSettings(const SettingsBlock& block);

// The fields a commit takes, as the page's controls hold them; the commit rewrites the texts.
struct SettingsEdits {
  std::string newAddress;
  std::string pollInterval;
  std::string snYear;
  std::string snMonth;
  std::string snNumber;
  std::string lossTime;
  std::array<bool, kSettingsOutputs> shortChecks{};
  std::array<bool, kSettingsOutputs> openChecks{};
  std::array<std::string, kSettingsOutputs> norms;
  std::array<std::string, 2> dacStarts;
  std::array<std::string, 2> dacs;
};

// What a commit stores outside the settings block.
struct SettingsArguments {
  std::uint8_t newAddress = 0;
  int pollInterval = 0;
  std::uint8_t snYear = 0;
  std::uint8_t snMonth = 0;
  std::uint16_t snNumber = 0;
  std::array<std::uint8_t, 2> dacs{};
};

// Takes every field: the block's fields into `block` (bits 6 and 7 of the bit fields and the
// reserved bytes kept), the rest into the result; each text becomes the value as stored.
SettingsArguments CommitSettings(SettingsEdits& edits, bool hexMode, SettingsBlock& block);

}  // namespace kvn
