/*
 * Converts between the outputs/address page's texts and buttons and either the SettingsBlock or
 * the caller's variables. Bit helpers keep one output per bit. Pairs of defined and value bytes
 * drive the three-state buttons. ViewOfSettings turns a block into the page's texts and states.
 * Each Commit function reads one field through the number_text readers, stores the value only if
 * it is accepted, and returns the outcome for the field to show.
 */
#include "present/settings_fields.h"

#include <algorithm>

#include "app/hex_to_word.h"
#include "present/format.h"
#include "present/number_text.h"

namespace kvn {
namespace {

std::uint8_t Bit(int k) { return static_cast<std::uint8_t>(1U << k); }

bool HasBit(std::uint8_t byte, int k) { return (byte & Bit(k)) != 0; }

// The cast keeps only the low 8 bits. For example, hex "1FF" gives 0xFF and decimal 300 gives 44.
std::uint8_t ReadAddress(std::string_view text, bool hex) {
  return static_cast<std::uint8_t>(hex ? HexToWord(text)
                                       : static_cast<std::uint64_t>(ParseDecimalInteger(text)));
}

}  // namespace

std::string AddressText(std::uint8_t address, bool hexMode) {
  return hexMode ? Sprintf("%02X", unsigned{address}) : std::to_string(address);
}

CommittedInteger CommitNewAddress(std::string_view text, bool hexMode) {
  // Truncation happens before clamping. Hex "1FF" reads 0xFF and is clamped to 0xEF, while hex
  // "105" reads 0x05 and is raised to 0x10.
  const std::int64_t address =
      std::clamp<std::int64_t>(ReadAddress(text, hexMode), kAddressLimits.min, kAddressLimits.max);
  return {address, AddressText(static_cast<std::uint8_t>(address), hexMode)};
}

bool AddressWritable(std::uint8_t address) {
  return address >= kAddressLimits.min && address <= kAddressLimits.max;
}

std::string AddressInRadix(std::string_view text, bool toHex) {
  // The text is read in the opposite radix to the target. For example, with toHex set, "200" is
  // read as decimal 200 and shown as "C8".
  return AddressText(ReadAddress(text, !toHex), toHex);
}

DefinedOutputs WithOutputState(DefinedOutputs outputs, int k, int state) {
  // For example, state 2 on output 3 clears defined bit 3 and leaves value bit 3 as it was.
  outputs.defined = WithBit(outputs.defined, k, state != kUndefinedState);
  if (state != kUndefinedState) outputs.values = WithBit(outputs.values, k, state == 1);
  return outputs;
}

int OutputState(DefinedOutputs outputs, int k) {
  // An undefined output shows 2 whatever its value bit holds.
  if (!HasBit(outputs.defined, k)) return kUndefinedState;
  return HasBit(outputs.values, k) ? 1 : 0;
}

std::uint8_t WithBit(std::uint8_t byte, int k, bool set) {
  return static_cast<std::uint8_t>(set ? byte | Bit(k) : byte & ~Bit(k));
}

SettingsView ViewOfSettings(const SettingsBlock& block) {
  SettingsView view;
  const DefinedOutputs loss{block.lossDefined, block.lossValues};
  for (int i = 0; i < kSettingsOutputs; ++i) {
    // Start outputs have no defined byte, so their buttons show only 0 or 1, while loss buttons
    // can also show 2.
    view.startStates[i] = HasBit(block.startOutputs, i) ? 1 : 0;
    view.lossStates[i] = OutputState(loss, i);
    view.shortChecks[i] = HasBit(block.shortMonitor, i);
    view.openChecks[i] = HasBit(block.openMonitor, i);
    view.norms[i] = std::to_string(std::uint16_t{block.norm[i]});
  }
  view.lossCheck = block.lossCheck != 0;
  view.lossTime = std::to_string(block.lossTime);
  view.dacStarts = {std::to_string(block.dac1Start), std::to_string(block.dac2Start)};
  return view;
}

FieldOutcome CommitNorm(SettingsBlock& block, int k, std::string_view text) {
  std::int64_t value = 0;
  FieldOutcome taken = TakeDecimalWithin(text, kNormLimits, value);
  // A refused text leaves the block as it was.
  if (taken.accepted) block.norm[k] = static_cast<std::uint16_t>(value);
  return taken;
}

FieldOutcome CommitLossTime(SettingsBlock& block, std::string_view text) {
  std::int64_t value = 0;
  // Clamped to 1..254, so 0 is stored as 1 and 300 as 254.
  FieldOutcome taken = TakeDecimalClamped(text, kLossTimeLimits, value);
  if (taken.accepted) block.lossTime = static_cast<std::uint8_t>(value);
  return taken;
}

FieldOutcome CommitDacStart(SettingsBlock& block, int dac, std::string_view text) {
  std::int64_t value = 0;
  FieldOutcome taken = TakeDecimalClamped(text, kDacLimits, value);
  // Any dac other than 0 writes dac2Start.
  if (taken.accepted) (dac == 0 ? block.dac1Start : block.dac2Start) = static_cast<std::uint8_t>(value);
  return taken;
}

FieldOutcome CommitClamped(std::string_view text, IntegerLimits limits, std::int64_t& stored) {
  return TakeDecimalClamped(text, limits, stored);
}

FieldOutcome CommitNewAddressField(std::string_view text, bool hexMode, std::uint8_t& stored) {
  std::optional<std::int64_t> value;
  if (hexMode) {
    // If StrictHexWord fails, value stays empty and the text is refused below.
    if (const auto word = StrictHexWord(text)) value = *word;
  } else {
    value = StrictDecimal(text);
  }
  // Unlike CommitNewAddress, this refuses out-of-range values instead of clamping them. For
  // example, "F0" in hexadecimal mode is refused with "от 10 до EF".
  if (!value || *value < kAddressLimits.min || *value > kAddressLimits.max) {
    return Refused(hexMode ? Sprintf("от %02X до %02X", unsigned(kAddressLimits.min),
                                     unsigned(kAddressLimits.max))
                           : RangeText(kAddressLimits));
  }
  stored = static_cast<std::uint8_t>(*value);
  return Accepted(AddressText(stored, hexMode));
}

void SetShortCheck(SettingsBlock& block, int k, bool on) {
  // WithBit changes only bit k, so the other outputs' flags in the byte stay as they are.
  block.shortMonitor = WithBit(block.shortMonitor, k, on);
}

void SetOpenCheck(SettingsBlock& block, int k, bool on) {
  block.openMonitor = WithBit(block.openMonitor, k, on);
}

}  // namespace kvn
