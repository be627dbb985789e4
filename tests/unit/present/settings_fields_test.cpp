/*
 * Checks the settings page's field rules. The new address, typed in hex or decimal, is cut to its
 * low 8 bits and clamped to 0x10 to 0xEF, while the address field variant refuses instead.
 * Three-state output buttons map onto a defined mask and a value mask. The view is built from a
 * block, and typed numbers are either clamped or refused. Monitoring check boxes change only the
 * page's bits.
 */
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
      {"5", true, 0x10, "10"},    {"FF", true, 0xEF, "EF"},  {"7f", true, 0x7F, "7F"},
      {"170", true, 0x70, "70"},  // the low 8 bits of 0x170
      {"300", false, 44, "44"},   {"16", false, 16, "16"},   {"15", false, 16, "16"},
      {"240", false, 239, "239"}, {"-1", false, 239, "239"}, {"abc", false, 16, "16"},
      {"", true, 0x10, "10"},
  };
  // Text is read in the chosen radix, cut to its low 8 bits, then clamped to 16 to 239. Decimal
  // 300 is 0x12C, whose low byte 0x2C is 44. Decimal -1 becomes 0xFF and clamps to 239. Text that
  // is no number, and empty text, end at the lower limit.
  for (const auto& c : cases) {
    const CommittedInteger committed = CommitNewAddress(c.text, c.hex);
    EXPECT_EQ(committed.value, c.value) << c.text;
    EXPECT_EQ(committed.text, c.shown) << c.text;
  }
}

TEST(SettingsFields, AddressFieldsSwitchRadixOnTheirLow8Bits) {
  EXPECT_EQ(AddressInRadix("7F", false), "127");
  EXPECT_EQ(AddressInRadix("127", true), "7F");
  // Only the low 8 bits carry over and no range clamp applies, so decimal 300 becomes 2C and hex
  // 1FF becomes 255.
  EXPECT_EQ(AddressInRadix("300", true), "2C");
  EXPECT_EQ(AddressInRadix("1FF", false), "255");
  EXPECT_EQ(AddressInRadix("", false), "0");
  // Hex addresses are padded to two digits, decimal ones are not.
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
  // Index 1 is bit 0x02, so defined 0xC3 becomes 0xC1, while values 0x81, which lacks that bit,
  // stays as it was.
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
  // Start buttons read only 0 or 1 from their bits. A loss button shows 2, the X state, where its
  // defined bit is clear, so defined 0x03 with values 0x01 gives 1, 0, then X. Check boxes read
  // bits 0 to 5 of each monitor byte, so the 0xC0 bits of shortMonitor show nothing and 0x20 ticks
  // box 5.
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

TEST(SettingsFields, TypedFieldsClampOrRefuse) {
  SettingsBlock block{};
  std::memset(&block, 0x5A, sizeof block);
  const SettingsBlock before = block;
  // What cannot be held is refused and stores nothing.
  EXPECT_EQ(CommitNorm(block, 2, "70000").text, "от 0 до 65535");
  // Negative and non-numeric text is refused just as a value above the field's limit is.
  EXPECT_FALSE(CommitNorm(block, 4, "-1").accepted);
  EXPECT_FALSE(CommitLossTime(block, "x").accepted);
  EXPECT_FALSE(CommitDacStart(block, 0, "-3").accepted);
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);

  // Where the page clamps, the field shows the stored end at once.
  EXPECT_EQ(CommitLossTime(block, "300").text, "254");
  EXPECT_EQ(block.lossTime, 254);
  // Loss time is clamped to 1 to 254 and DAC starts to 0 to 255 rather than refused, and the
  // returned text shows the stored end.
  EXPECT_EQ(CommitLossTime(block, "0").text, "1");
  EXPECT_EQ(CommitDacStart(block, 1, "256").text, "255");
  EXPECT_EQ(block.dac2Start, 255);
  EXPECT_EQ(CommitNorm(block, 5, "65535").text, "65535");
  EXPECT_EQ(std::uint16_t{block.norm[5]}, 65535);

  // CommitClamped takes its limits as an argument and writes into the given variable; the poll
  // interval limits top out at 1000.
  std::int64_t poll = 0;
  EXPECT_EQ(CommitClamped("99999", kPollIntervalLimits, poll).text, "1000");
  EXPECT_EQ(poll, 1000);
}

TEST(SettingsFields, MonitoringChecksKeepTheBitsThatAreNotThePages) {
  SettingsBlock block{};
  // Only bits 0 to 5 change. From 0xC2, setting bit 0 and clearing bit 1 gives 0xC1, and the 0x80
  // in openMonitor survives setting bit 5.
  block.shortMonitor = 0xC2;
  block.openMonitor = 0x80;
  SetShortCheck(block, 0, true);
  SetShortCheck(block, 1, false);
  SetOpenCheck(block, 5, true);
  EXPECT_EQ(block.shortMonitor, 0xC1);
  EXPECT_EQ(block.openMonitor, 0xA0);
}

TEST(SettingsFields, NewAddressFieldRefusesWhatItCannotSendVisibly) {
  const struct {
    const char* text;
    bool hex;
    bool accepted;
    const char* shown;
  } cases[] = {
      {"21", true, true, "21"},         {"ef", true, true, "EF"},
      {"5", true, false, "от 10 до EF"}, {"F0", true, false, "от 10 до EF"},
      {"170", true, false, "от 10 до EF"}, {"zz", true, false, "от 10 до EF"},
      {"16", false, true, "16"},        {"15", false, false, "от 16 до 239"},
  };
  // Unlike CommitNewAddress, this field neither cuts to 8 bits nor clamps. The hex inputs 5, F0
  // and 170 are refused with the range written in the field's radix, and a refusal leaves the
  // stored byte at 0x77. Accepted hex is shown in upper case.
  for (const auto& c : cases) {
    std::uint8_t stored = 0x77;
    const FieldOutcome outcome = CommitNewAddressField(c.text, c.hex, stored);
    EXPECT_EQ(outcome.accepted, c.accepted) << c.text;
    EXPECT_EQ(outcome.text, c.shown) << c.text;
    if (!c.accepted) {
      EXPECT_EQ(stored, 0x77) << c.text;
    }
  }
}

}  // namespace
}  // namespace kvn
