/*
 * Judges whether the values in a parameter set are ones the pages could have produced, and
 * collects one FieldProblem per failing field. A Checker is made per block with a prefix such as
 * "calibration.", each Check function runs its field checks through it, and Take moves the
 * collected list out. CheckParameterSet adds the connection fields and skips any block whose bytes
 * are all zero. ProblemText and ImplausibleFileQuestion turn the list into English text or the
 * window's capped question.
 */
#include "app/param_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "present/calibration_fields.h"
#include "present/field_texts.h"
#include "present/format.h"
#include "present/number_text.h"
#include "present/regulation_roles.h"
#include "present/roles.h"
#include "present/settings_fields.h"

namespace kvn {
namespace {

// The largest poll interval and the other integer limits come from the pages' tables; these are
// the connection's own.
constexpr IntegerLimits kUnicastAddresses{0x01, 0xF7};
// ReadStartDefaults in startup.cpp maps index 0 to 9600 baud and any other to 19200.
constexpr IntegerLimits kBaudIndices{0, 1};
// The calibration page shows the end value with two decimals: a committed end at the limit may
// come back a rounding step beyond it.
constexpr double kEndValueSlack = 0.01;
// A message box keeps to the screen: a damaged file fails on dozens of fields.
constexpr std::size_t kWarningLines = 20;

// Indexed("channels", 2) gives "channels[2]".
std::string Indexed(const std::string& name, std::size_t index) {
  return name + "[" + std::to_string(index) + "]";
}

// At least two hex digits: 7 gives "0x07", 0x1A3 gives "0x1A3".
std::string Hex(unsigned value) { return Sprintf("0x%02X", value); }

// The shortest decimal that reads back as the same float, whatever the locale. A sum of two floats
// may lie beyond the float range: it is shown as the double it is.
std::string FloatText(double value) {
  // Large enough for the shortest round-trip text of any float or double.
  char text[32];
  // NaN and infinities keep their meaning as float; a finite value beyond the float range would
  // turn into infinity when cast, so it is printed as a double.
  const bool fitsFloat = !std::isfinite(value) || std::fabs(value) <= std::numeric_limits<float>::max();
  // to_chars without a format gives the shortest text that reads back exactly and never uses the
  // locale.
  const auto written = fitsFloat ? std::to_chars(text, text + sizeof text, static_cast<float>(value))
                                 : std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string LimitText(double limit) { return FormatFixed(limit, 2); }

// Codes as a list with runs shortened: "0x00, 0x21..0x27".
std::string CodeList(const std::vector<std::uint8_t>& codes) {
  std::string text;
  // Codes {0x00, 0x21, 0x22, 0x23} give "0x00", then a run from index 1 to 3: "0x00, 0x21..0x23".
  // Runs are found only in the order the list gives, so an unsorted list stays split.
  for (std::size_t i = 0; i < codes.size();) {
    std::size_t last = i;
    while (last + 1 < codes.size() && codes[last + 1] == codes[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += Hex(codes[i]);
    if (last > i) text += ".." + Hex(codes[last]);
    i = last + 1;
  }
  return text;
}

// The codes a role list offers, item by item, as the role table gives them.
std::vector<std::uint8_t> CodesOf(std::size_t items, const std::function<std::uint8_t(int)>& codeOf) {
  std::vector<std::uint8_t> codes;
  // Every item index from 0 to items-1 is asked for its code; duplicates stay in the list.
  for (std::size_t item = 0; item < items; ++item) codes.push_back(codeOf(static_cast<int>(item)));
  return codes;
}

// Accumulates problems for one block. The prefix goes before every field name, and HeldOnce also
// puts it before the earlier holder's name so that name can be labelled like any other field.
class Checker {
 public:
  explicit Checker(std::string prefix) : prefix_(std::move(prefix)) {}

  // A float the page could show: finite and within ±limit, give or take `slack`.
  void FloatWithin(const std::string& field, double value, double limit, double slack = 0) {
    // NaN fails every comparison and would pass the range test, so finiteness is tested first.
    if (!std::isfinite(value)) {
      Add(field, Defect::NotFinite, FloatText(value));
    } else if (std::fabs(value) > limit + slack) {
      Add(field, Defect::OutOfRange, FloatText(value) + " (" + LimitText(-limit) + ".." + LimitText(limit) + ")");
    }
  }

  // Negative zero is not below 0 and passes.
  void FloatNotNegative(const std::string& field, float value) {
    if (!std::isfinite(value)) {
      Add(field, Defect::NotFinite, FloatText(value));
    } else if (value < 0) {
      Add(field, Defect::OutOfRange, FloatText(value) + " (0..)");
    }
  }

  // Taking int64 lets the int fields and 0..1 limits compare without narrowing.
  void IntegerWithin(const std::string& field, std::int64_t value, IntegerLimits limits) {
    if (value < limits.min || value > limits.max) {
      Add(field, Defect::OutOfRange, std::to_string(value) + " (" + std::to_string(limits.min) + ".." +
                     std::to_string(limits.max) + ")");
    }
  }

  // Four hex digits without 0x: 0x1234 against max 0x0FFF gives "1234 (0000..0FFF)".
  void HexWithin(const std::string& field, unsigned value, unsigned max) {
    if (value > max) Add(field, Defect::OutOfRange, Sprintf("%04X (0000..%04X)", value, max));
  }

  void ByteWithin(const std::string& field, std::uint8_t value, IntegerLimits limits) {
    if (value < limits.min || value > limits.max) {
      Add(field, Defect::OutOfRange, Hex(value) + " (" + Hex(static_cast<unsigned>(limits.min)) + ".." +
                     Hex(static_cast<unsigned>(limits.max)) + ")");
    }
  }

  // A role code one of the role lists offers; `code` is what the list judges, `shown` the byte.
  void RoleKnown(const std::string& field, std::uint8_t shown, std::uint8_t code,
                 const std::vector<std::uint8_t>& codes) {
    // A linear search: the role lists are short.
    for (const std::uint8_t known : codes) {
      if (known == code) return;
    }
    Add(field, Defect::UnknownCode, Hex(shown) + " (" + CodeList(codes) + ")");
  }

  // A role that belongs to one holder at a time, held by an earlier one too.
  void HeldOnce(const std::string& name, std::size_t index, std::size_t earlier) {
    Add(Indexed(name, index), Defect::HeldTwice, prefix_ + Indexed(name, earlier));
  }

  // Moves the list out; each Checker is used for one block and taken once.
  FieldProblems Take() { return std::move(problems_); }

 private:
  void Add(const std::string& field, Defect defect, std::string figures) {
    problems_.push_back({prefix_ + field, defect, std::move(figures)});
  }

  std::string prefix_;
  FieldProblems problems_;
};

// Compares the block's whole object representation byte by byte.
template <typename Block>
bool AllZero(const Block& block) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
  return std::all_of(bytes, bytes + sizeof block, [](unsigned char byte) { return byte == 0; });
}

void Append(FieldProblems& to, FieldProblems from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

FieldProblems CheckSettingsBlock(const SettingsBlock& block) {
  Checker check("settings.");
  check.IntegerWithin("lossCheck", block.lossCheck, {0, 1});
  check.IntegerWithin("lossTime", block.lossTime, kLossTimeLimits);
  return check.Take();
}

FieldProblems CheckCalibrationBlock(const CalibrationBlock& block) {
  Checker check("calibration.");
  for (std::size_t r = 0; r < std::size(block.channels); ++r) {
    const ChannelCalibration channel = block.channels[r];
    const std::string name = Indexed("channels", r);
    check.FloatWithin(name + ".startValue", channel.startValue, kCalibrationValueLimit);
    // The sum is formed in double so two large floats do not overflow to infinity; with the slack,
    // an end 0.004 beyond the limit passes and one 0.02 beyond fails.
    const double end = static_cast<double>(channel.startValue) + channel.valueSpan;
    // A non-finite start makes the sum non-finite too and is already reported, so the end is
    // skipped; a finite start with a NaN span is still reported here.
    if (std::isfinite(channel.startValue)) {
      check.FloatWithin(name + ".startValue+valueSpan", end, kCalibrationValueLimit, kEndValueSlack);
    }
    check.HexWithin(name + ".faultMin", channel.faultMin, kFaultLimitMax);
    check.HexWithin(name + ".faultMax", channel.faultMax, kFaultLimitMax);
  }
  return check.Take();
}

FieldProblems CheckRegulationBlock(const RegulationBlock& block) {
  Checker check("regulation.");
  check.RoleKnown("controlMode", block.controlMode, block.controlMode,
                  CodesOf(ControlModeItems().size(), ControlModeCodeOfItem));

  const std::vector<std::uint8_t> inputCodes = CodesOf(InputRoleItems().size(), InputRoleCodeOfItem);
  for (std::size_t i = 0; i < std::size(block.inputRoles); ++i) {
    const std::uint8_t role = block.inputRoles[i];
    // The message shows the stored byte whole, while the list is matched against RoleCode of it.
    check.RoleKnown(Indexed("inputRoles", i), role, RoleCode(role), inputCodes);
    // Code 0 is exempt, so any number of inputs may hold it. The break reports each duplicate
    // once, against the first earlier holder: codes {5, 0, 5, 5} report index 2 and index 3 both
    // against index 0.
    for (std::size_t earlier = 0; earlier < i && RoleCode(role) != 0; ++earlier) {
      if (RoleCode(block.inputRoles[earlier]) != RoleCode(role)) continue;
      check.HeldOnce("inputRoles", i, earlier);
      break;
    }
  }

  const std::vector<std::uint8_t> outputCodes = CodesOf(OutputRoleItems().size(), OutputRoleCodeOfItem);
  // Output roles are checked for a known code only; no duplicate test runs on them.
  for (std::size_t i = 0; i < std::size(block.outputRoles); ++i) {
    const std::uint8_t role = block.outputRoles[i];
    check.RoleKnown(Indexed("outputRoles", i), role, RoleCode(role), outputCodes);
  }

  // An analog role has no level bit: the whole byte is the code.
  const std::vector<std::uint8_t> analogCodes = CodesOf(AnalogRoleItems().size(), AnalogRoleCodeOfItem);
  for (std::size_t i = 0; i < std::size(block.analogRoles); ++i) {
    const std::uint8_t role = block.analogRoles[i];
    check.RoleKnown(Indexed("analogRoles", i), role, role, analogCodes);
    for (std::size_t earlier = 0; earlier < i && role != 0; ++earlier) {
      if (block.analogRoles[earlier] != role) continue;
      check.HeldOnce("analogRoles", i, earlier);
      break;
    }
  }

  // Only the sign is judged; no upper bound applies.
  check.FloatNotNegative("startFrequency", block.startFrequency);
  check.FloatNotNegative("stopFrequency", block.stopFrequency);
  return check.Take();
}

FieldProblems CheckParameterBlocks(const CalibrationBlock& calibration, const SettingsBlock& settings,
                                   const RegulationBlock& regulation) {
  FieldProblems problems = CheckCalibrationBlock(calibration);
  Append(problems, CheckSettingsBlock(settings));
  Append(problems, CheckRegulationBlock(regulation));
  return problems;
}

// An empty prefix: these fields are named bare, as "deviceAddress".
FieldProblems CheckConnection(std::uint8_t deviceAddress, int baudIndex, int pollInterval) {
  Checker check("");
  check.ByteWithin("deviceAddress", deviceAddress, kUnicastAddresses);
  check.IntegerWithin("baudIndex", baudIndex, kBaudIndices);
  check.IntegerWithin("pollInterval", pollInterval, kPollIntervalLimits);
  return check.Take();
}

FieldProblems CheckParameterSet(const LinkState& state) {
  FieldProblems problems =
      CheckConnection(state.deviceAddress.load(), state.baudIndex.load(), state.pollInterval.load());
  // A block of zeros is passed over, so a set with no blocks read is judged on its connection
  // fields alone.
  if (!AllZero(state.calibrationCopy)) Append(problems, CheckCalibrationBlock(state.calibrationCopy));
  if (!AllZero(state.settingsCopy)) Append(problems, CheckSettingsBlock(state.settingsCopy));
  if (!AllZero(state.regulationCopy)) Append(problems, CheckRegulationBlock(state.regulationCopy));
  return problems;
}

std::string ProblemText(const FieldProblem& problem) {
  // OutOfRange and UnknownCode figures already read as text, so they are returned as they are.
  switch (problem.defect) {
    case Defect::NotFinite: return problem.figures + ", not a finite number";
    case Defect::HeldTwice: return "same role as " + problem.figures;
    case Defect::OutOfRange:
    case Defect::UnknownCode: break;
  }
  return problem.figures;
}

std::string ImplausibleFileQuestion(const std::string& path, const FieldProblems& problems) {
  std::string text = "Файл содержит значения, которые страницы не задают: " + path;
  // At most 20 lines: with 35 problems, 20 are listed and the text ends with "... +15".
  const std::size_t shown = std::min(problems.size(), kWarningLines);
  for (std::size_t i = 0; i < shown; ++i) {
    const FieldProblem& problem = problems[i];
    text += "\n" + FieldLabel(problem.field) + ": ";
    switch (problem.defect) {
      case Defect::NotFinite: text += problem.figures + ", не число"; break;
      // HeldTwice figures carry the earlier field's full name, so it gets a page label the same
      // way.
      case Defect::HeldTwice: text += "та же роль, что у поля «" + FieldLabel(problem.figures) + "»"; break;
      case Defect::OutOfRange:
      case Defect::UnknownCode: text += problem.figures; break;
    }
  }
  if (shown < problems.size()) text += Sprintf("\n... +%zu", problems.size() - shown);
  return text + "\nЗагрузить его?";
}

}  // namespace kvn
