#include "present/regulation_fields.h"

#include <cstring>
#include <limits>

#include "present/edit_fields.h"
#include "present/format.h"
#include "present/number_text.h"

namespace kvn {
namespace {

constexpr RegulationEdit kEdits[kRegulationEditCount] = {
    {"km1CheckMin", offsetof(RegulationBlock, km1CheckMin), EditRule::WrapWord},
    {"km1CheckMax", offsetof(RegulationBlock, km1CheckMax), EditRule::WrapWord},
    {"km2CheckMin", offsetof(RegulationBlock, km2CheckMin), EditRule::WrapWord},
    {"km2CheckMax", offsetof(RegulationBlock, km2CheckMax), EditRule::WrapWord},
    {"km3CheckMin", offsetof(RegulationBlock, km3CheckMin), EditRule::WrapWord},
    {"km3CheckMax", offsetof(RegulationBlock, km3CheckMax), EditRule::WrapWord},
    {"restartDelay", offsetof(RegulationBlock, restartDelay), EditRule::ClampWord},
    {"startTime", offsetof(RegulationBlock, startTime), EditRule::ClampWord},
    {"stopTime", offsetof(RegulationBlock, stopTime), EditRule::ClampWord},
    {"startFrequency", offsetof(RegulationBlock, startFrequency), EditRule::Frequency},
    {"stopFrequency", offsetof(RegulationBlock, stopFrequency), EditRule::Frequency},
};

// The fields may sit at any address inside the packed block: copy them, never point at them.
template <typename Value>
Value FieldAt(const RegulationBlock& block, std::size_t offset) {
  Value value;
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&block) + offset, sizeof value);
  return value;
}

template <typename Value>
void StoreAt(RegulationBlock& block, std::size_t offset, Value value) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(&block) + offset, &value, sizeof value);
}

}  // namespace

std::span<const RegulationEdit, kRegulationEditCount> RegulationEdits() { return kEdits; }

std::uint16_t WrappedWord(std::string_view text) {
  return static_cast<std::uint16_t>(CommitDecimalLow16(text).value);
}

std::uint16_t ClampedWord(std::string_view text) {
  return static_cast<std::uint16_t>(
      CommitDecimal(text, {0, std::numeric_limits<std::uint16_t>::max()}).value);
}

float NonNegativeFrequency(std::string_view text) {
  // No upper limit but the float range, so the controller never gets an infinity.
  const double read = CommitFloat(text, std::numeric_limits<float>::max(), 1).value;
  return read > 0.0 ? static_cast<float>(read) : 0.0f;
}

std::string RegulationEditText(const RegulationBlock& block, const RegulationEdit& edit) {
  if (edit.rule == EditRule::Frequency) {
    return FormatFixed(FieldAt<float>(block, edit.offset), 1);
  }
  return Sprintf("%d", FieldAt<std::uint16_t>(block, edit.offset));
}

std::string CommitRegulationEdit(RegulationBlock& block, const RegulationEdit& edit,
                                 std::string_view text) {
  switch (edit.rule) {
    case EditRule::WrapWord: StoreAt(block, edit.offset, WrappedWord(text)); break;
    case EditRule::ClampWord: StoreAt(block, edit.offset, ClampedWord(text)); break;
    case EditRule::Frequency: StoreAt(block, edit.offset, NonNegativeFrequency(text)); break;
  }
  return RegulationEditText(block, edit);
}

}  // namespace kvn
