// The outputs/address page's fields: what it shows of the settings block and of the link's
// arguments, and what a commit stores, with every conversion and limit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/blocks.h"
#include "link/link_state.h"
#include "present/edit_fields.h"

namespace kvn {

inline constexpr int kSettingsOutputs = 6;
// Output control buttons: the six hardware outputs, then the software outputs 7 and 8.
inline constexpr int kControlOutputs = 8;
// A three-state button's "not defined" state.
inline constexpr int kUndefinedState = 2;

inline constexpr IntegerLimits kAddressLimits{0x10, 0xEF};
inline constexpr IntegerLimits kPollIntervalLimits{0, kMaxPollIntervalTicks};
inline constexpr IntegerLimits kSnYearLimits{0, 99};
inline constexpr IntegerLimits kSnMonthLimits{1, 12};
inline constexpr IntegerLimits kSnNumberLimits{1, 999};
inline constexpr IntegerLimits kLossTimeLimits{1, 254};
inline constexpr IntegerLimits kDacLimits{0, 255};
inline constexpr IntegerLimits kNormLimits{0, 65535};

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

// Typed fields of the page, each taken on its own: a number outside a clamping field's limits is
// stored as the nearer end and shown so; "Норма" and the new address refuse what they cannot hold.
FieldOutcome CommitNorm(SettingsBlock& block, int k, std::string_view text);
FieldOutcome CommitLossTime(SettingsBlock& block, std::string_view text);
FieldOutcome CommitDacStart(SettingsBlock& block, int dac, std::string_view text);
// A value taken outside the block (a DAC, the poll interval, a serial number part): `limits` clamp.
FieldOutcome CommitClamped(std::string_view text, IntegerLimits limits, std::int64_t& stored);
// The new address field, read in its radix; refused outside 0x10..0xEF, with the range in that radix.
FieldOutcome CommitNewAddressField(std::string_view text, bool hexMode, std::uint8_t& stored);
// The block's monitoring bits of output k: bits 6 and 7 and the reserved bytes are kept.
void SetShortCheck(SettingsBlock& block, int k, bool on);
void SetOpenCheck(SettingsBlock& block, int k, bool on);

}  // namespace kvn
