#include "present/settings_fields.h"

#include <algorithm>

#include "app/hex_to_word.h"
#include "present/format.h"
#include "present/number_text.h"

namespace kvn {
namespace {

std::uint8_t Bit(int k) { return static_cast<std::uint8_t>(1U << k); }

bool HasBit(std::uint8_t byte, int k) { return (byte & Bit(k)) != 0; }

std::uint8_t ReadAddress(std::string_view text, bool hex) {
  return static_cast<std::uint8_t>(hex ? HexToWord(text)
                                       : static_cast<std::uint64_t>(ParseDecimalInteger(text)));
}

template <typename T>
T Commit(std::string& text, IntegerLimits limits) {
  CommittedInteger committed = CommitDecimal(text, limits);
  text = std::move(committed.text);
  return static_cast<T>(committed.value);
}

}  // namespace

std::string AddressText(std::uint8_t address, bool hexMode) {
  return hexMode ? Sprintf("%02X", unsigned{address}) : std::to_string(address);
}

CommittedInteger CommitNewAddress(std::string_view text, bool hexMode) {
  const std::int64_t address =
      std::clamp<std::int64_t>(ReadAddress(text, hexMode), kAddressLimits.min, kAddressLimits.max);
  return {address, AddressText(static_cast<std::uint8_t>(address), hexMode)};
}

bool AddressWritable(std::uint8_t address) {
  return address >= kAddressLimits.min && address <= kAddressLimits.max;
}

std::string AddressInRadix(std::string_view text, bool toHex) {
  return AddressText(ReadAddress(text, !toHex), toHex);
}

DefinedOutputs WithOutputState(DefinedOutputs outputs, int k, int state) {
  outputs.defined = WithBit(outputs.defined, k, state != kUndefinedState);
  if (state != kUndefinedState) outputs.values = WithBit(outputs.values, k, state == 1);
  return outputs;
}

int OutputState(DefinedOutputs outputs, int k) {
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

SettingsArguments CommitSettings(SettingsEdits& edits, bool hexMode, SettingsBlock& block) {
  SettingsArguments arguments;
  CommittedInteger address = CommitNewAddress(edits.newAddress, hexMode);
  arguments.newAddress = static_cast<std::uint8_t>(address.value);
  edits.newAddress = std::move(address.text);
  arguments.pollInterval = Commit<int>(edits.pollInterval, kPollIntervalLimits);
  arguments.snYear = Commit<std::uint8_t>(edits.snYear, kSnYearLimits);
  arguments.snMonth = Commit<std::uint8_t>(edits.snMonth, kSnMonthLimits);
  arguments.snNumber = Commit<std::uint16_t>(edits.snNumber, kSnNumberLimits);
  block.lossTime = Commit<std::uint8_t>(edits.lossTime, kLossTimeLimits);
  for (int i = 0; i < kSettingsOutputs; ++i) {
    block.shortMonitor = WithBit(block.shortMonitor, i, edits.shortChecks[i]);
    block.openMonitor = WithBit(block.openMonitor, i, edits.openChecks[i]);
    CommittedInteger norm = CommitDecimalLow16(edits.norms[i]);
    block.norm[i] = static_cast<std::uint16_t>(norm.value);
    edits.norms[i] = std::move(norm.text);
  }
  block.dac1Start = Commit<std::uint8_t>(edits.dacStarts[0], kDacLimits);
  block.dac2Start = Commit<std::uint8_t>(edits.dacStarts[1], kDacLimits);
  arguments.dacs[0] = Commit<std::uint8_t>(edits.dacs[0], kDacLimits);
  arguments.dacs[1] = Commit<std::uint8_t>(edits.dacs[1], kDacLimits);
  return arguments;
}

}  // namespace kvn
