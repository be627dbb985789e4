// The regulation page's eleven edit fields: which field of the RegulationBlock each one holds, how
// its text is read and limited, and how the stored value is shown back. A text that is no number,
// or a number the field would have to wrap, is refused and stores nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/blocks.h"
#include "present/edit_fields.h"

namespace kvn {

enum class EditRule {
  Word,       // decimal integer within 0..65535; anything else is refused
  ClampWord,  // decimal integer, above 65535 stored as 65535; a sign or no number is refused
  Frequency,  // decimal real, not below 0, in single precision; shown with one decimal
};

struct RegulationEdit {
  const char* name;    // object name of the edit control, the block field's name
  const char* label;   // the field as the page names it
  std::size_t offset;  // of the field in the RegulationBlock
  EditRule rule;
};

inline constexpr std::size_t kRegulationEditCount = 11;

// In the order the page commits them: the contactor checks row by row (KM1 Min, Max, KM2 ...),
// the restart delay, the start and stop times, the start and stop frequencies.
std::span<const RegulationEdit, kRegulationEditCount> RegulationEdits();

// The text the edit shows for what the block holds.
std::string RegulationEditText(const RegulationBlock& block, const RegulationEdit& edit);
// Reads the text by the edit's rule and, unless it is refused, stores the value into the block and
// gives back its text. Beyond the single-precision range a frequency is refused, so the controller
// never gets an infinity.
FieldOutcome CommitRegulationEdit(RegulationBlock& block, const RegulationEdit& edit,
                                 std::string_view text);

}  // namespace kvn
