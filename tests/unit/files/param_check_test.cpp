/*
 * Tests the plausibility check of parameter blocks. Factory blocks from the simulator, converted
 * to the tool's byte order, must pass. Each case then changes one field and expects a single
 * problem naming that field with its value and allowed range. Other tests cover values at the
 * limits, random blocks, the connection fields, the question text built from the problems, and
 * which blocks of a LinkState are judged.
 */
#include "app/param_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "sim/factory_blocks.h"

namespace kvn {
namespace {

// "field: problem" lines, as kvnctl lists them.
std::string FieldProblemLines(const FieldProblems& problems) {
  std::string lines;
  for (const FieldProblem& problem : problems) {
    // A newline goes only between lines, so one problem gives no trailing newline and none gives
    // an empty string.
    if (!lines.empty()) lines += "\n";
    lines += problem.field + ": " + ProblemText(problem);
  }
  return lines;
}

struct ParameterBlocks {
  CalibrationBlock calibration{};
  SettingsBlock settings{};
  RegulationBlock regulation{};

  FieldProblems Check() const { return CheckParameterBlocks(calibration, settings, regulation); }
};

// A block as a new controller holds it, in the tool's byte order.
template <typename Block>
Block FactoryBlock(BlockKind kind, void (*fill)(std::uint8_t*)) {
  // fill writes the whole image and ConvertBlock reorders it in place; only the first
  // sizeof(Block) bytes are copied out, dropping the spare register.
  std::uint8_t image[sizeof(Block) + 2] = {};  // the block and its spare register
  fill(image);
  ConvertBlock(kind, image);
  Block block;
  std::memcpy(&block, image, sizeof block);
  return block;
}

ParameterBlocks FactorySet() {
  // Order follows the members of ParameterBlocks, which the braces fill in turn.
  return {FactoryBlock<CalibrationBlock>(BlockKind::Calibration, sim::FillFactoryCalibration),
          FactoryBlock<SettingsBlock>(BlockKind::Settings, sim::FillFactorySettings),
          FactoryBlock<RegulationBlock>(BlockKind::Regulation, sim::FillFactoryRegulation)};
}

TEST(ParamCheckTest, AFactorySetPasses) { EXPECT_EQ(FactorySet().Check().size(), 0U); }

struct Case {
  const char* what;
  std::function<void(ParameterBlocks&)> change;
  const char* field;
  const char* problem;
};

// One changed field each, on top of the factory set: the check names that field alone.
const Case kCases[] = {
    {"link-loss time 0", [](auto& s) { s.settings.lossTime = 0; }, "settings.lossTime", "0 (1..254)"},
    {"link-loss time 255", [](auto& s) { s.settings.lossTime = 255; }, "settings.lossTime", "255 (1..254)"},
    {"loss check 2", [](auto& s) { s.settings.lossCheck = 2; }, "settings.lossCheck", "2 (0..1)"},
    {"start value NaN",
     [](auto& s) { s.calibration.channels[2].startValue = std::numeric_limits<float>::quiet_NaN(); },
     "calibration.channels[2].startValue", "nan, not a finite number"},
    {"start value beyond the page",
     [](auto& s) {
       s.calibration.channels[0].startValue = 10000.0F;
       // Span -10 brings the end back to 9990, inside the range, so only the start is named.
       s.calibration.channels[0].valueSpan = -10.0F;
     },
     "calibration.channels[0].startValue",
     "10000 (-9999.99..9999.99)"},
    {"end value beyond the page",
     [](auto& s) {
       // 5000 + 6000 = 11000: each is in range alone, so the problem is named on the sum.
       s.calibration.channels[5].startValue = 5000.0F;
       s.calibration.channels[5].valueSpan = 6000.0F;
     },
     "calibration.channels[5].startValue+valueSpan", "11000 (-9999.99..9999.99)"},
    {"span infinite",
     [](auto& s) { s.calibration.channels[1].valueSpan = std::numeric_limits<float>::infinity(); },
     "calibration.channels[1].startValue+valueSpan", "inf, not a finite number"},
    {"fault limit above FFC0", [](auto& s) { s.calibration.channels[3].faultMax = 0xFFC1; },
     "calibration.channels[3].faultMax", "FFC1 (0000..FFC0)"},
    {"control mode not in the list", [](auto& s) { s.regulation.controlMode = 0x21; },
     "regulation.controlMode", "0x21 (0x00, 0x20)"},
    {"input role code unknown", [](auto& s) { s.regulation.inputRoles[4] = 0x80 | 0x28; },
     "regulation.inputRoles[4]", "0xA8 (0x00, 0x21..0x27)"},
    {"input role twice",
     [](auto& s) {
       // 0x80|0x26 is the same role with its level bit set; the duplicate is named on the later
       // index 9, pointing at index 1.
       s.regulation.inputRoles[1] = 0x26;
       s.regulation.inputRoles[9] = 0x80 | 0x26;
     },
     "regulation.inputRoles[9]", "same role as regulation.inputRoles[1]"},
    {"output role code unknown", [](auto& s) { s.regulation.outputRoles[0] = 0x36; },
     "regulation.outputRoles[0]", "0x36 (0x00, 0x30..0x35)"},
    {"analog role with a level bit", [](auto& s) { s.regulation.analogRoles[2] = 0xA5; },
     "regulation.analogRoles[2]", "0xA5 (0x00, 0x25)"},
    {"drive frequency on two analog channels",
     [](auto& s) {
       // The later channel, index 4, is the one named.
       s.regulation.analogRoles[0] = 0x25;
       s.regulation.analogRoles[4] = 0x25;
     },
     "regulation.analogRoles[4]", "same role as regulation.analogRoles[0]"},
    {"negative start frequency", [](auto& s) { s.regulation.startFrequency = -1.5F; },
     "regulation.startFrequency", "-1.5 (0..)"},
    {"infinite stop frequency",
     [](auto& s) { s.regulation.stopFrequency = -std::numeric_limits<float>::infinity(); },
     "regulation.stopFrequency", "-inf, not a finite number"},
};

TEST(ParamCheckTest, EachImplausibleFieldIsNamedWithWhatIsWrong) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ParameterBlocks set = FactorySet();
    // Roles held by the factory set must not stand in the way of the changed one.
    std::memset(set.regulation.inputRoles, 0, sizeof set.regulation.inputRoles);
    std::memset(set.regulation.analogRoles, 0, sizeof set.regulation.analogRoles);
    // An all-zero role list must pass, so the code 0x00 may repeat without counting as a role held
    // twice.
    ASSERT_EQ(set.Check().size(), 0U);
    c.change(set);
    const FieldProblems problems = set.Check();
    ASSERT_EQ(problems.size(), 1U) << FieldProblemLines(problems);
    EXPECT_EQ(problems[0].field, c.field);
    EXPECT_EQ(ProblemText(problems[0]), c.problem);
  }
}

// What the pages may store at their limits passes: the ends of every range, a level bit on input
// and output roles, an end value a rounding step beyond the limit.
TEST(ParamCheckTest, ValuesAtThePagesLimitsPass) {
  ParameterBlocks set = FactorySet();
  set.settings.lossTime = 254;
  set.calibration.channels[0].startValue = -9999.99F;
  // Channel 0 spans the whole range; channel 1 sits on its top with zero span.
  set.calibration.channels[0].valueSpan = 9999.99F - -9999.99F;
  set.calibration.channels[1].startValue = 9999.99F;
  set.calibration.channels[1].valueSpan = 0.0F;
  set.calibration.channels[2].faultMin = 0xFFC0;
  // 0xB5: the highest output code 0x35 with the level bit.
  set.regulation.outputRoles[5] = 0x80 | 0x35;
  set.regulation.startFrequency = 0.0F;
  // Frequencies have no upper limit, so the largest float passes.
  set.regulation.stopFrequency = std::numeric_limits<float>::max();
  EXPECT_EQ(set.Check().size(), 0U) << FieldProblemLines(set.Check());
}

TEST(ParamCheckTest, ARandomSetFailsOnManyFields) {
  // The fixed seed gives the same bytes, and so the same count, on every run; every byte of the
  // set is overwritten.
  std::mt19937 random(452);
  ParameterBlocks set;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&set);
  for (std::size_t i = 0; i < sizeof set; ++i) bytes[i] = static_cast<std::uint8_t>(random());
  EXPECT_GT(set.Check().size(), 10U);
}

TEST(ParamCheckTest, ConnectionFields) {
  struct ConnectionCase {
    std::uint8_t address;
    int baudIndex;
    int pollInterval;
    const char* lines;
  };
  // Rules from the rows: address 0x01..0xF7, baud index 0..1, poll interval 0..1000; several
  // problems come one per line, baud before poll.
  const ConnectionCase cases[] = {
      {0x70, 1, 25, ""},
      {0x01, 0, 0, ""},
      {0xF7, 1, 1000, ""},
      {0x70, 1, 1001, "pollInterval: 1001 (0..1000)"},
      {0x00, 1, 25, "deviceAddress: 0x00 (0x01..0xF7)"},
      {0xF8, 1, 25, "deviceAddress: 0xF8 (0x01..0xF7)"},
      {0x70, 2, -1, "baudIndex: 2 (0..1)\npollInterval: -1 (0..1000)"},
  };
  for (const ConnectionCase& c : cases) {
    EXPECT_EQ(FieldProblemLines(CheckConnection(c.address, c.baudIndex, c.pollInterval)), c.lines);
  }
}

TEST(ParamCheckTest, TheWindowsQuestionNamesTheFieldsAsThePagesDoAndKeepsToTwentyLines) {
  FieldProblems problems;
  for (int i = 0; i < 25; ++i) problems.push_back({"field" + std::to_string(i), Defect::OutOfRange, "0 (1..2)"});
  problems[1] = {"regulation.inputRoles[3]", Defect::HeldTwice, "regulation.inputRoles[0]"};
  problems[2] = {"regulation.startFrequency", Defect::NotFinite, "nan"};
  problems[3] = {"settings.lossTime", Defect::OutOfRange, "0 (1..254)"};
  problems[4] = {"calibration.channels[2].startValue+valueSpan", Defect::OutOfRange, "1e+06 (-99999.99..99999.99)"};
  problems[5] = {"regulation.analogRoles[1]", Defect::UnknownCode, "0x09 (0x00..0x04)"};
  const std::string question = ImplausibleFileQuestion("/tmp/x.sav", problems);
  // rfind at 0 tests that the text starts with the heading, the path and these lines. Known keys
  // become page labels with one-based numbers, inputRoles[3] as №4 and channels[2] as channel 3,
  // while field0 stays as it is.
  EXPECT_EQ(question.rfind("Файл содержит значения, которые страницы не задают: /tmp/x.sav\n"
                           "field0: 0 (1..2)\n"
                           "Дискретный вход №4: та же роль, что у поля «Дискретный вход №1»\n"
                           "Частота \"СТАРТ\": nan, не число\n"
                           "Время отсутствия связи: 0 (1..254)\n"
                           "Конечная точка: канал 3: 1e+06 (-99999.99..99999.99)\n"
                           "Аналоговый вход 2: 0x09 (0x00..0x04)\n",
                           0),
            0U) << question;
  // Twenty problem lines are listed, field19 last, then the count of the five left out, then the
  // question.
  EXPECT_NE(question.find("field19: 0 (1..2)\n... +5\nЗагрузить его?"), std::string::npos) << question;
  EXPECT_EQ(question.find("field20"), std::string::npos);
}

// The tool's own new file holds the start-up connection and blocks never read: nothing to ask.
// A block read from a controller is judged, zero fields and all.
TEST(ParamCheckTest, BlocksNeverReadAreNotJudged) {
  LinkState state;
  // A default LinkState yields no problems; once lossCheck is 1 the settings block is judged
  // whole, and its zero lossTime fails.
  EXPECT_TRUE(CheckParameterSet(state).empty());
  state.settingsCopy.lossCheck = 1;
  const FieldProblems problems = CheckParameterSet(state);
  ASSERT_EQ(problems.size(), 1U);
  EXPECT_EQ(problems[0].field, "settings.lossTime");
}

}  // namespace
}  // namespace kvn
