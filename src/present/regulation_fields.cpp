/*
 * Maps the regulation page's edit fields onto the RegulationBlock by byte offset, formats each
 * stored value as text, and reads edited text back by the field's rule. A commit parses the text,
 * then checks or clamps it, and writes it with memcpy at the field's offset. It then reads the
 * block again for the returned text, so the edit shows what was actually stored.
 */
#include "present/regulation_fields.h"

#include <cstring>
#include <limits>

#include "present/edit_fields.h"
#include "present/format.h"
#include "present/number_text.h"

namespace kvn {
namespace {

// Entry order is the commit order the header gives. The type at each offset must suit the rule,
// because FieldAt and StoreAt pick the type from the rule alone: uint16_t for Word and ClampWord,
// float for Frequency.
constexpr RegulationEdit kEdits[kRegulationEditCount] = {
    {"km1CheckMin", "КМ1 включен: Min", offsetof(RegulationBlock, km1CheckMin), EditRule::Word},
    {"km1CheckMax", "КМ1 включен: Max", offsetof(RegulationBlock, km1CheckMax), EditRule::Word},
    {"km2CheckMin", "КМ2 включен: Min", offsetof(RegulationBlock, km2CheckMin), EditRule::Word},
    {"km2CheckMax", "КМ2 включен: Max", offsetof(RegulationBlock, km2CheckMax), EditRule::Word},
    {"km3CheckMin", "КМ3 включен: Min", offsetof(RegulationBlock, km3CheckMin), EditRule::Word},
    {"km3CheckMax", "КМ3 включен: Max", offsetof(RegulationBlock, km3CheckMax), EditRule::Word},
    {"restartDelay", "Время между перезапуском", offsetof(RegulationBlock, restartDelay),
     EditRule::ClampWord},
    {"startTime", "Время \"СТАРТ\"", offsetof(RegulationBlock, startTime), EditRule::ClampWord},
    {"stopTime", "Время \"СТОП\"", offsetof(RegulationBlock, stopTime), EditRule::ClampWord},
    {"startFrequency", "Частота \"СТАРТ\"", offsetof(RegulationBlock, startFrequency),
     EditRule::Frequency},
    {"stopFrequency", "Частота \"СТОП\"", offsetof(RegulationBlock, stopFrequency),
     EditRule::Frequency},
};

// Both word rules share 0..65535, the whole uint16_t range, so an accepted value never wraps in
// the cast before StoreAt.
constexpr IntegerLimits kWordLimits{0, std::numeric_limits<std::uint16_t>::max()};

// The fields may sit at any address inside the packed block: copy them, never point at them.
template <typename Value>
Value FieldAt(const RegulationBlock& block, std::size_t offset) {
  Value value;
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&block) + offset, sizeof value);
  return value;
}

// Writes sizeof(Value) bytes at the offset, so Value must have the field's width or the
// neighbouring field is overwritten.
template <typename Value>
void StoreAt(RegulationBlock& block, std::size_t offset, Value value) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(&block) + offset, &value, sizeof value);
}

}  // namespace

std::span<const RegulationEdit, kRegulationEditCount> RegulationEdits() { return kEdits; }

std::string RegulationEditText(const RegulationBlock& block, const RegulationEdit& edit) {
  if (edit.rule == EditRule::Frequency) {
    return FormatFixed(FieldAt<float>(block, edit.offset), 1);
  }
  // The uint16_t promotes to int for %d, so 65535 prints as "65535".
  return Sprintf("%d", FieldAt<std::uint16_t>(block, edit.offset));
}

FieldOutcome CommitRegulationEdit(RegulationBlock& block, const RegulationEdit& edit,
                                  std::string_view text) {
  std::int64_t word = 0;
  switch (edit.rule) {
    case EditRule::Word:
    case EditRule::ClampWord: {
      const FieldOutcome taken = edit.rule == EditRule::Word
                                     ? TakeDecimalWithin(text, kWordLimits, word)
                                     : TakeDecimalClamped(text, kWordLimits, word);
      // A refused text returns here, before StoreAt, so the block keeps its old value.
      if (!taken.accepted) return taken;
      StoreAt(block, edit.offset, static_cast<std::uint16_t>(word));
      break;
    }
    case EditRule::Frequency: {
      const auto value = StrictDecimalReal(text);
      const double limit = std::numeric_limits<float>::max();
      // The limit is float's largest finite value, so a double such as 1e39 is refused rather than
      // turned into infinity by the cast below.
      if (!value || *value < 0.0 || *value > limit) return Refused("от 0.0");
      // "-0" is stored as 0, never as a negative zero.
      StoreAt(block, edit.offset, static_cast<float>(*value) + 0.0f);
      break;
    }
  }
  // The text is formatted from the block, not from the input, so a frequency typed as 12.34 comes
  // back as "12.3" while the block keeps the full float.
  return Accepted(RegulationEditText(block, edit));
}

}  // namespace kvn
