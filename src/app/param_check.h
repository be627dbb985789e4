// The plausibility check of a parameter set: whether the values a parameter file carries are ones
// the pages could have produced. Random or damaged data fail it, so a set nobody made is never
// written to a controller without the user's say. The window warns with the list after opening a
// file; kvnctl's restore refuses the set unless told to go ahead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/blocks.h"
#include "link/link_state.h"

namespace kvn {

// One field that fails the check: its name as the block names it ("calibration.channels[2].
// startValue"), what is wrong with it, and the figures: the value and the range it should be in
// ("0 (1..254)", "0xA8 (0x00, 0x21..0x27)"), the value alone ("nan"), or the field that holds the
// same role already. The figures read the same in every language; the two kinds that need words
// get them from the caller's language.
enum class Defect { OutOfRange, UnknownCode, NotFinite, HeldTwice };

struct FieldProblem {
  std::string field;
  Defect defect;
  std::string figures;
};

using FieldProblems = std::vector<FieldProblem>;

FieldProblems CheckSettingsBlock(const SettingsBlock& block);
FieldProblems CheckCalibrationBlock(const CalibrationBlock& block);
FieldProblems CheckRegulationBlock(const RegulationBlock& block);

// The three blocks in the order the file holds them: calibration, settings, regulation.
FieldProblems CheckParameterBlocks(const CalibrationBlock& calibration, const SettingsBlock& settings,
                                   const RegulationBlock& regulation);

// The connection fields of a parameter file that the window takes over: a bus address a single
// controller can have (0x01..0xF7), a baud index of 0 or 1, a poll interval of 0 or more.
FieldProblems CheckConnection(std::uint8_t deviceAddress, int baudIndex, int pollInterval);

// The connection fields and the window copies of the three blocks, as a parameter file loaded them.
// A block of zeros is the copy of a block never read, as the tool's own new file holds it: it is
// not judged.
FieldProblems CheckParameterSet(const LinkState& state);

// What is wrong with one field, in English: "0 (1..254)", "nan, not a finite number".
std::string ProblemText(const FieldProblem& problem);

// What the window asks before loading a file that fails the check: the list, with the fields named
// as the pages name them, and whether to load the set all the same.
std::string ImplausibleFileQuestion(const std::string& path, const FieldProblems& problems);
inline constexpr const char* kLoadAnswer = "Загрузить";
inline constexpr const char* kDoNotLoadAnswer = "Не загружать";

}  // namespace kvn
