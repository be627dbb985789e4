#include "present/settings_fields.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kvn {
namespace {

TEST(SettingsFields, NewAddressIsLimitedInEitherRadix) {
  const struct {
    const char* text;
    bool hex;
    std::int64_t value;
    const char* shown;
  } cases[] = {
      {"5", true, 0x10, "10"},    {"FF", true, 0xEF, "EF"},   {"7f", true, 0x7F, "7F"},
      {"170", true, 0x70, "70"},  // the low 8 bits of 0x170
      {"300", false, 44, "44"},   {"16", false, 16, "16"},    {"15", false, 16, "16"},
      {"240", false, 239, "239"}, {"-1", false, 239, "239"},  {"abc", false, 16, "16"},
      {"", true, 0x10, "10"},
  };
  for (const auto& c : cases) {
    const CommittedInteger committed = CommitNewAddress(c.text, c.hex);
    EXPECT_EQ(committed.value, c.value) << c.text;
    EXPECT_EQ(committed.text, c.shown) << c.text;
  }
}

TEST(SettingsFields, AddressFieldsSwitchRadixOnTheirLow8Bits) {
  EXPECT_EQ(AddressInRadix("7F", false), "127");
  EXPECT_EQ(AddressInRadix("127", true), "7F");
  EXPECT_EQ(AddressInRadix("300", true), "2C");
  EXPECT_EQ(AddressInRadix("1FF", false), "255");
  EXPECT_EQ(AddressInRadix("", false), "0");
  EXPECT_EQ(AddressText(0x05, true), "05");
  EXPECT_EQ(AddressText(0x05, false), "5");
}

TEST(SettingsFields, ThreeStateButtonsSetDefinedAndValueBits) {
  // Output 3 clicked from "0" three times: "1", "X", "0".
  DefinedOutputs outputs{0x00, 0x00};
  const struct {
    int state;
    std::uint8_t defined;
    std::uint8_t values;
  } steps[] = {{1, 0x04, 0x04}, {2, 0x00, 0x04}, {0, 0x04, 0x00}};
  for (const auto& step : steps) {
    outputs = WithOutputState(outputs, 2, step.state);
    EXPECT_EQ(outputs.defined, step.defined) << step.state;
    EXPECT_EQ(outputs.values, step.values) << step.state;
    EXPECT_EQ(OutputState(outputs, 2), step.state);
  }
  // Other outputs keep their bits.
  EXPECT_EQ(WithOutputState({0xC3, 0x81}, 1, 2).defined, 0xC1);
  EXPECT_EQ(WithOutputState({0xC3, 0x81}, 1, 2).values, 0x81);
}

TEST(SettingsFields, ViewShowsTheStartAndLossButtonsOfTheBlock) {
  SettingsBlock block{};
  block.startOutputs = 0x05;
  block.lossDefined = 0x03;
  block.lossValues = 0x01;
  block.lossCheck = 1;
  block.lossTime = 10;
  block.shortMonitor = 0xC1;
  block.openMonitor = 0x20;
  block.norm[5] = 65535;
  block.dac2Start = 200;
  const SettingsView view = ViewOfSettings(block);
  EXPECT_EQ(view.startStates, (std::array<int, 6>{1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(view.lossStates, (std::array<int, 6>{1, 0, 2, 2, 2, 2}));
  EXPECT_TRUE(view.lossCheck);
  EXPECT_EQ(view.lossTime, "10");
  EXPECT_EQ(view.shortChecks, (std::array<bool, 6>{true, false, false, false, false, false}));
  EXPECT_EQ(view.openChecks, (std::array<bool, 6>{false, false, false, false, false, true}));
  EXPECT_EQ(view.norms[5], "65535");
  EXPECT_EQ(view.dacStarts, (std::array<std::string, 2>{"0", "200"}));
}

SettingsEdits TypicalEdits() {
  SettingsEdits edits;
  edits.newAddress = "70";
  edits.pollInterval = "25";
  edits.snYear = "15";
  edits.snMonth = "7";
  edits.snNumber = "1";
  edits.lossTime = "10";
  edits.norms = {"500", "500", "500", "500", "500", "500"};
  edits.dacStarts = {"0", "0"};
  edits.dacs = {"0", "0"};
  return edits;
}

TEST(SettingsFields, CommitLimitsEveryFieldAndShowsItBack) {
  const struct {
    std::string SettingsEdits::*field;
    const char* typed;
    const char* shown;
  } cases[] = {
      {&SettingsEdits::pollInterval, "-5", "0"},
      {&SettingsEdits::pollInterval, "100000", "100000"},
      {&SettingsEdits::pollInterval, "99999999999", "2147483647"},
      {&SettingsEdits::snYear, "150", "99"},
      {&SettingsEdits::snMonth, "0", "1"},
      {&SettingsEdits::snMonth, "13", "12"},
      {&SettingsEdits::snNumber, "0", "1"},
      {&SettingsEdits::snNumber, "1000", "999"},
      {&SettingsEdits::lossTime, "0", "1"},
      {&SettingsEdits::lossTime, "300", "254"},
      {&SettingsEdits::lossTime, "x", "1"},
  };
  for (const auto& c : cases) {
    SettingsEdits edits = TypicalEdits();
    edits.*c.field = c.typed;
    SettingsBlock block{};
    CommitSettings(edits, true, block);
    EXPECT_EQ(edits.*c.field, c.shown) << c.typed;
  }
}

TEST(SettingsFields, CommitStoresWhatItShows) {
  SettingsEdits edits = TypicalEdits();
  edits.newAddress = "FF";
  edits.pollInterval = "-5";
  edits.snYear = "150";
  edits.snMonth = "0";
  edits.snNumber = "1000";
  edits.lossTime = "300";
  edits.norms[2] = "70000";
  edits.norms[4] = "-1";
  edits.dacStarts = {"-3", "256"};
  edits.dacs = {"10", "200"};
  edits.shortChecks = {true, false, true, false, false, false};
  edits.openChecks = {false, false, false, false, false, true};
  SettingsBlock block{};
  block.shortMonitor = 0xC2;  // bits 6 and 7 are not the page's
  block.openMonitor = 0x80;
  block.reserved2 = 0x5A;

  const SettingsArguments stored = CommitSettings(edits, true, block);
  EXPECT_EQ(stored.newAddress, 0xEF);
  EXPECT_EQ(edits.newAddress, "EF");
  EXPECT_EQ(stored.pollInterval, 0);
  EXPECT_EQ(stored.snYear, 99);
  EXPECT_EQ(stored.snMonth, 1);
  EXPECT_EQ(stored.snNumber, 999);
  EXPECT_EQ(stored.dacs, (std::array<std::uint8_t, 2>{10, 200}));
  EXPECT_EQ(block.lossTime, 254);
  EXPECT_EQ(std::uint16_t{block.norm[2]}, 4464);
  EXPECT_EQ(edits.norms[2], "4464");
  EXPECT_EQ(std::uint16_t{block.norm[4]}, 65535);
  EXPECT_EQ(edits.norms[4], "65535");
  EXPECT_EQ(block.dac1Start, 0);
  EXPECT_EQ(block.dac2Start, 255);
  EXPECT_EQ(edits.dacStarts, (std::array<std::string, 2>{"0", "255"}));
  EXPECT_EQ(block.shortMonitor, 0xC5);
  EXPECT_EQ(block.openMonitor, 0xA0);
  EXPECT_EQ(block.reserved2, 0x5A);

  // Committing what is shown stores the same again.
  SettingsBlock again = block;
  SettingsEdits shown = edits;
  CommitSettings(shown, true, again);
  EXPECT_EQ(std::memcmp(&again, &block, sizeof block), 0);
  EXPECT_EQ(shown.norms, edits.norms);
}

}  // namespace
}  // namespace kvn
