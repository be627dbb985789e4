/*
 * Tests start-up: hex parsing of the address, splitting the tool's own options from the address
 * and port arguments, the refusals CommandLineError gives, and InitParameters. InitParameters
 * loads or creates the default parameter file in the current folder and then applies the command
 * line. StartupTest moves the current folder to a fresh temporary one, so the relative default
 * file name lands there. InitParameters turns into a value much of what CommandLineError refuses,
 * as the table in the last test shows.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/hex_to_word.h"
#include "app/param_file.h"
#include "file_fixtures.h"

namespace kvn {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Default parameter file name, relative to the current folder.
const std::string kDefaultFile(kDefaultParamFile);

// Parsing stops at the first non-hex character and keeps the low 16 bits. "12345" gives 0x2345,
// "0x2F" stops after the 0, "1G5" stops after the 1, and a leading blank or tab gives 0.
TEST(HexToWord, ReadsLeadingHexDigitsKeepingTheLastFour) {
  const std::vector<std::pair<std::string_view, std::uint16_t>> cases{
      {"", 0},          {"2F", 0x2F},       {"aBcD", 0xABCD}, {"0x2F", 0},
      {"x12", 0},       {"1G5", 0x1},       {"12345", 0x2345}, {"FFFFF", 0xFFFF},
      {" 12", 0},       {"\t12", 0},        {"fe ed", 0xFE}};
  for (const auto& [text, value] : cases) EXPECT_EQ(HexToWord(text), value) << text;
}

TEST(ToolOptions, SplitsOptionsFromArguments) {
  // The value after --screenshot is taken whole, space included. The argument " 2F  3 " is split
  // on blanks into two arguments. The unknown --bogus goes to invalid without stopping the rest.
  const ToolOptions options = ParseToolOptions(
      {"--help", "--version", "--simulate", "--monitor", "--screenshot", "my shot.png", " 2F  3 ",
       "--bogus", "--trends"});
  EXPECT_TRUE(options.help);
  EXPECT_TRUE(options.version);
  EXPECT_TRUE(options.simulate);
  EXPECT_TRUE(options.monitor);
  EXPECT_TRUE(options.trends);
  EXPECT_FALSE(ParseToolOptions({"2F"}).monitor);
  EXPECT_FALSE(ParseToolOptions({"--simulate"}).trends);
  EXPECT_EQ(options.screenshot, "my shot.png");
  EXPECT_EQ(options.invalid, std::vector<std::string>{"--bogus"});
  EXPECT_EQ(options.arguments, (std::vector<std::string>{"2F", "3"}));
}

TEST(ToolOptions, OptionWithoutItsValueIsInvalid) {
  const ToolOptions options = ParseToolOptions({"2F", "--screenshot"});
  EXPECT_FALSE(options.screenshot);
  EXPECT_EQ(options.invalid, std::vector<std::string>{"--screenshot"});
  EXPECT_EQ(options.arguments, std::vector<std::string>{"2F"});
}

TEST(ToolOptions, TabTakesANumberOfTheSheetsFourTabs) {
  EXPECT_EQ(ParseToolOptions({"--tab", "3", "2F"}).tab, 3);
  EXPECT_EQ(ParseToolOptions({"--tab", "1"}).tab, 1);
  // Only 1 to 4 are accepted; anything else, including an empty value, makes --tab invalid and
  // leaves tab unset.
  for (const char* value : {"0", "5", "x", "12", ""}) {
    const ToolOptions options = ParseToolOptions({"--tab", value});
    EXPECT_FALSE(options.tab) << value;
    EXPECT_EQ(options.invalid.front(), "--tab") << value;
  }
  EXPECT_EQ(ParseToolOptions({"--tab"}).invalid, std::vector<std::string>{"--tab"});
}

// What kvnctl refuses for --address and a port number, named with its range; the rest goes.
TEST(CommandLine, RefusesWhatTheLinkCannotUseNamingTheArgument) {
  // The address is read as hex from 1 to F7 and the port as decimal from 1 to 10. A sign, a prefix
  // or a leading tab gets the message naming the expected form. An in-form number outside the
  // range names the range; "10000000070" is refused as a whole, not by its low bits.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
      {{"1FF"}, "ADDRESS 1FF is above F7"},
      {{"F8"}, "ADDRESS F8 is above F7"},
      {{"0"}, "ADDRESS 0 is the broadcast address"},
      {{"00"}, "ADDRESS 00 is the broadcast address"},
      {{"0x2F"}, "ADDRESS 0x2F: give the bus address in hexadecimal digits without 0x, 1 to F7"},
      {{"7G"}, "ADDRESS 7G: give"},
      {{"\t2F"}, "ADDRESS \t2F: give"},
      {{"10000000070"}, "ADDRESS 10000000070 is above F7"},
      {{std::string(80, '0') + "1"}, "ADDRESS " + std::string(80, '0') + "1: give"},
      {{"70", "99"}, "PORT 99: give the number n of COMn, 1 to 10"},
      {{"70", "11"}, "PORT 11: give"},
      {{"70", "0"}, "PORT 0: give"},
      {{"70", "COM3"}, "PORT COM3: give"},
      {{"70", "-3"}, "PORT -3: give"},
      {{"70", "+7"}, "PORT +7: give"},
      {{"70", "3", "7"}, "unexpected argument 7 after ADDRESS and PORT"},
  };
  for (const auto& [args, start] : refused) {
    const std::optional<std::string> error = CommandLineError(args);
    ASSERT_TRUE(error) << testing::PrintToString(args);
    EXPECT_TRUE(error->starts_with(start)) << *error;
  }
  // No arguments, leading zeros ("0070", "01") and lower-case hex are all accepted.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"1"}, {"F7"}, {"f7"}, {"2F", "3"}, {"0070", "10"}, {"70", "01"}}) {
    EXPECT_EQ(CommandLineError(args), std::nullopt) << testing::PrintToString(args);
  }
}

class StartupTest : public testing::Test {
 protected:
  test::TempDir dir;
  // Makes the temporary folder the current one for the test, so the relative default file is
  // created inside it.
  test::CurrentDirGuard inDir{dir.path()};
  test::MessageRecorder messages;
};

TEST_F(StartupTest, FirstStartCreatesTheDefaultFile) {
  // The state starts with non-default values so the test shows InitParameters replacing them,
  // settingsRead included.
  LinkState state;
  state.deviceAddress = 0x01;
  state.pollInterval = 3;
  state.settingsRead = true;
  InitParameters(state, messages, {});

  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(state.deviceAddress.load(), 0x70);
  EXPECT_EQ(state.portNumber.load(), 1);
  EXPECT_EQ(state.baudIndex.load(), 1);
  EXPECT_EQ(state.pollInterval.load(), 25);
  EXPECT_FALSE(state.settingsRead.load());
  EXPECT_EQ(state.paramFilePath, kDefaultFile);

  // The expected new file is all zeros except the name at the start, address 0x70 at 260, port 1
  // at 264, baud index 1 at 268 and poll interval 25 at 272.
  std::vector<std::uint8_t> expected(kParamFileSize, 0);
  std::copy(kDefaultFile.begin(), kDefaultFile.end(), expected.begin());
  expected[260] = 0x70;
  expected[264] = 1;
  expected[268] = 1;
  expected[272] = 25;
  EXPECT_EQ(ReadBytes(dir / kDefaultFile), expected);
}

TEST_F(StartupTest, FileValuesApplyAndTheCommandLineOverridesTheAddress) {
  LinkState saved;
  saved.deviceAddress = 0x44;
  saved.portNumber = 6;
  saved.baudIndex = 0;
  saved.pollInterval = 40;
  saved.paramFilePath = kDefaultFile;
  SaveParameters(saved, messages);

  LinkState state;
  // The argument "21" overrides the address 0x44 from the file; port, baud index and poll interval
  // still come from the file.
  InitParameters(state, messages, {"21"});
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(state.deviceAddress.load(), 0x21);
  EXPECT_EQ(state.portNumber.load(), 6);
  EXPECT_EQ(state.baudIndex.load(), 0);
  EXPECT_EQ(state.pollInterval.load(), 40);
}

TEST_F(StartupTest, HelpsDefaultsComeFromTheFileAndCreateNothing) {
  // ReadStartDefaults only reads. Without a file it reports the start values, and a baud index of
  // 1 shows as 19200 while index 0 later shows as 9600.
  StartDefaults defaults = ReadStartDefaults();
  EXPECT_FALSE(defaults.fromFile);
  EXPECT_EQ(defaults.address, 0x70);
  EXPECT_EQ(defaults.portNumber, 1);
  EXPECT_EQ(defaults.baud, 19200);
  EXPECT_FALSE(std::filesystem::exists(dir / kDefaultFile));

  LinkState saved;
  saved.deviceAddress = 0x2F;
  saved.portNumber = 4;
  saved.baudIndex = 0;
  saved.paramFilePath = kDefaultFile;
  SaveParameters(saved, messages);
  defaults = ReadStartDefaults();
  EXPECT_TRUE(defaults.fromFile);
  EXPECT_EQ(defaults.address, 0x2F);
  EXPECT_EQ(defaults.portNumber, 4);
  EXPECT_EQ(defaults.baud, 9600);
}

TEST_F(StartupTest, DefaultFileOfWrongLengthKeepsStartValues) {
  const std::vector<std::uint8_t> bytes(kParamFileSize + 1, 0x33);
  WriteBytes(dir / kDefaultFile, bytes);
  LinkState state;
  // With a file of the wrong length, the message appears, the start values stay, and the command
  // line still sets address and port.
  InitParameters(state, messages, {"2F", "3"});

  EXPECT_EQ(messages.texts,
            std::vector<std::string>{"Ошибка! Некорректная длина файла: " + kDefaultFile});
  EXPECT_EQ(state.deviceAddress.load(), 0x2F);
  EXPECT_EQ(state.portNumber.load(), 3);
  EXPECT_EQ(state.pollInterval.load(), 25);
  EXPECT_EQ(ReadBytes(dir / kDefaultFile), bytes);
}

struct CommandLineCase {
  std::vector<std::string> args;
  int address;
  int port;
};

TEST_F(StartupTest, CommandLineSetsAddressAndPort) {
  const std::string long80(80, '5');
  // The address goes through HexToWord and keeps its low 8 bits: "1FF" gives 0xFF, and 79 '1's
  // give 0x1111, kept as 0x11. The port is clamped: 15 and a huge number give 10, while 0 and -3
  // give 1. An argument of 80 characters or more is ignored, leaving 0x70 or port 1. Options and
  // the value after --screenshot are skipped.
  const std::vector<CommandLineCase> cases{
      {{}, 0x70, 1},
      {{""}, 0x70, 1},
      {{"2F"}, 0x2F, 1},
      {{"ab"}, 0xAB, 1},
      {{"0x2F"}, 0x00, 1},
      {{"1FF"}, 0xFF, 1},
      {{"2F", "3"}, 0x2F, 3},
      {{"2F", "15"}, 0x2F, 10},
      {{"2F", "0"}, 0x2F, 1},
      {{"2F", "COM3"}, 0x2F, 1},
      {{"2F", "-3"}, 0x2F, 1},
      {{"2F", "+7"}, 0x2F, 7},
      {{"2F", "99999999999999999999"}, 0x2F, 10},
      {{"2F", "\t5"}, 0x2F, 5},
      {{"\t2F", "5"}, 0x00, 5},
      {{"   2F   ", "  4  "}, 0x2F, 4},
      {{"  2F    4  "}, 0x2F, 4},
      {{"2F", "4", "7"}, 0x2F, 4},
      {{"--simulate", "2F", "--version", "3"}, 0x2F, 3},
      {{"--screenshot", "1E.png", "2F"}, 0x2F, 1},
      {{"--unknown", "2F", "6"}, 0x2F, 6},
      {{std::string(79, '1'), "2"}, 0x11, 2},
      {{std::string(80, '1'), "2"}, 0x70, 2},
      {{"2F", long80}, 0x2F, 1},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    LinkState state;
    InitParameters(state, messages, c.args);
    EXPECT_EQ(state.deviceAddress.load(), c.address);
    EXPECT_EQ(state.portNumber.load(), c.port);
  }
  EXPECT_TRUE(messages.texts.empty());
}

}  // namespace
}  // namespace kvn
