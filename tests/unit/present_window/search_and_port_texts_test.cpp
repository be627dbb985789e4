/*
 * Checks the window's text helpers. It covers how a typed start address becomes a byte and is
 * shown again, and how the probed address is written. It also covers which serial ports are
 * listed, how each is labelled, which port and baud rows are preselected, and when a new choice
 * counts as a change of link. Each case table runs through its helper, and a failure reports the
 * input it came from.
 */
#include <gtest/gtest.h>

#include "present/port_choice.h"
#include "present/search_text.h"

namespace kvn {
namespace {

TEST(SearchText, StartAddressEditTakesTheLowByteOfItsLeadingHexDigits) {
  struct Case {
    const char* typed;
    std::uint8_t address;
    const char* shown;
  };
  // Traced cases: "1FF" keeps its low byte FF, "12345" gives 0x45, "0x20" stops at the x after the
  // leading 0 and gives 0, and an empty or non-hex text gives 0. Shown text is uppercase without a
  // leading zero, so "07" shows as "7".
  const Case cases[] = {
      {"70", 0x70, "70"}, {"1FF", 0xFF, "FF"}, {"0x20", 0x00, "0"}, {"ab", 0xAB, "AB"},
      {"", 0x00, "0"},    {"zz", 0x00, "0"},   {"07", 0x07, "7"},   {"12345", 0x45, "45"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseStartAddress(c.typed), c.address) << c.typed;
    EXPECT_EQ(StartAddressText(ParseStartAddress(c.typed)), c.shown) << c.typed;
  }
}

TEST(SearchText, AddressUnderTestHasTwoUppercaseDigits) {
  EXPECT_EQ(ProbeAddressText(0x00), "0x00");
  EXPECT_EQ(ProbeAddressText(0x0A), "0x0A");
  EXPECT_EQ(ProbeAddressText(0xFF), "0xFF");
}

std::vector<int> Numbers(const std::vector<PortInfo>& ports) {
  std::vector<int> numbers;
  for (const PortInfo& port : ports) numbers.push_back(port.number);
  return numbers;
}

PortInfo Port(int number) {
  return {number, "COM" + std::to_string(number), "/dev/ttyUSB" + std::to_string(number - 1)};
}

TEST(PortChoice, ListsComOneToNineInRisingOrderEachWithItsDevice) {
  // The ports are given out of order and include 10 and 12; only numbers 1 to 9 survive, sorted
  // upward.
  const std::vector<PortInfo> present{Port(12), Port(4), Port(1), Port(10), Port(9)};
  const std::vector<PortInfo> listed = ListedPorts(present);
  EXPECT_EQ(Numbers(listed), (std::vector<int>{1, 4, 9}));
  EXPECT_EQ(PortListLine(listed[0]), "COM1 — /dev/ttyUSB0");
  EXPECT_EQ(PortListLine({3, "COM3", "/dev/pts/7"}), "COM3 — /dev/pts/7");
  EXPECT_TRUE(ListedPorts({Port(10), Port(11)}).empty());
}

TEST(PortChoice, SelectsThePortInUseElseTheFirstAndNothingInAnEmptyList) {
  struct Case {
    std::vector<int> listed;
    int portNumber;
    int row;
  };
  // The row is an index into the listed ports, and -1 means nothing can be selected in an empty
  // list.
  const Case cases[] = {
      {{1, 4}, 4, 1},   // COM4 in use and present
      {{2, 5}, 7, 0},   // COM7 missing: the lowest port present
      {{3}, 3, 0},
      {{}, 1, -1},
  };
  for (const Case& c : cases) {
    std::vector<PortInfo> listed;
    for (const int number : c.listed) listed.push_back(Port(number));
    EXPECT_EQ(SelectedPortRow(listed, c.portNumber), c.row) << c.portNumber;
  }
}

TEST(PortChoice, BaudRowIsTheRateTheEngineUses) {
  // Only 0 selects row 0; every other value, including 7 and -1, selects row 1.
  EXPECT_EQ(SelectedBaudRow(0), 0);
  EXPECT_EQ(SelectedBaudRow(1), 1);
  EXPECT_EQ(SelectedBaudRow(7), 1);  // any other value runs the line at 19200
  EXPECT_EQ(SelectedBaudRow(-1), 1);
  EXPECT_STREQ(kBaudTexts[0], "9600");
  EXPECT_STREQ(kBaudTexts[1], "19200");
}

TEST(PortChoice, OnlyAChangedPortOrRateRestartsTheEngine) {
  // Equal values in both places return false; a difference in either member of the pair returns
  // true.
  EXPECT_FALSE(ChoiceChangesLink({2, 1}, 2, 1));
  EXPECT_TRUE(ChoiceChangesLink({2, 0}, 2, 1));
  EXPECT_TRUE(ChoiceChangesLink({3, 1}, 2, 1));
}

}  // namespace
}  // namespace kvn
