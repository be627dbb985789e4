// The regulation page's eleven edit fields: which field of the RegulationBlock each one holds, how
// its text is read and limited, and how the stored value is shown back. Edit texts never fail:
// what is not a number counts as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/blocks.h"

namespace kvn {

enum class EditRule {
  WrapWord,   // decimal integer, its low 16 bits stored: 70000 becomes 4464, -1 becomes 65535
  ClampWord,  // decimal integer limited to 0..65535
  Frequency,  // decimal real in single precision, below 0 becomes 0; shown with one decimal
};

struct RegulationEdit {
  const char* name;    // object name of the edit control, the block field's name
  std::size_t offset;  // of the field in the RegulationBlock
  EditRule rule;
};

inline constexpr std::size_t kRegulationEditCount = 11;

// In the order the page commits them: the contactor checks row by row (KM1 Min, Max, KM2 ...),
// the restart delay, the start and stop times, the start and stop frequencies.
std::span<const RegulationEdit, kRegulationEditCount> RegulationEdits();

std::uint16_t WrappedWord(std::string_view text);
std::uint16_t ClampedWord(std::string_view text);
// Beyond the single-precision range the largest finite value is stored, never an infinity.
float NonNegativeFrequency(std::string_view text);

// The text the edit shows for what the block holds.
std::string RegulationEditText(const RegulationBlock& block, const RegulationEdit& edit);
// Reads the text by the edit's rule, stores the value into the block and returns its text.
std::string CommitRegulationEdit(RegulationBlock& block, const RegulationEdit& edit,
                                 std::string_view text);

}  // namespace kvn
