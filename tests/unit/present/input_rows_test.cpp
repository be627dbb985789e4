/*
 * Checks the input list. InputRows builds kInputRowCount rows from status (input bits, frequency
 * counters) and regulation (input roles). Cell 0 holds the number and role text, cell 1 the input
 * bit, and cell 2 the frequency. Active inputs get an info image in Refresh only.
 */
#include "present/input_rows.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

// Frequency is clock·count/(2·ticks): 1000000·4/(2·30000) gives 66.667. A count of 0 shows "0.00",
// but zero ticks shows "0.000".
TEST(InputFrequency, FromClockTicksAndCount) {
  struct Case {
    std::uint32_t clock, ticks;
    std::uint16_t count;
    const char* shown;
  };
  for (const Case& c : {
           Case{1000000, 10000, 0, "0.00"}, Case{1000000, 0, 5, "0.000"},
           Case{1000000, 10000, 1, "50.000"}, Case{1000000, 30000, 4, "66.667"},
           Case{4000000000u, 4000000000u, 65535, "32767.500"},  // no overflow of ticks * 2
       }) {
    EXPECT_EQ(FrequencyText(c.clock, FreqInput{c.ticks, c.count}), c.shown)
        << c.clock << " " << c.ticks << " " << c.count;
  }
}

TEST(InputRows, RoleTextsAreTheSameAtSetUpAndRefresh) {
  StatusBlock status{};
  RegulationBlock regulation{};
  // The role text comes from the role code alone, so both fills must agree; a two-digit number is
  // not padded.
  regulation.inputRoles[8] = 0xA1;
  regulation.inputRoles[9] = 40;
  for (ListFill fill : {ListFill::SetUp, ListFill::Refresh}) {
    const auto rows = InputRows(status, regulation, fill);
    ASSERT_EQ(rows.size(), kInputRowCount);
    EXPECT_EQ(rows[0].cells[0], " 1   не назначен");
    EXPECT_EQ(rows[8].cells[0], " 9   Включить насос №1");
    EXPECT_EQ(rows[9].cells[0], "10   не определен");
  }
}

// inputBitsLow bits 0 and 7 give rows 0 and 7; inputBitsHigh 0x11 sets bits 0 and 4, giving rows 8
// and 12, so high bit n is row 8 + n.
TEST(InputRows, ValueBitsAndImages) {
  StatusBlock status{};
  status.inputBitsLow = 0x81;
  status.inputBitsHigh = 0x11;
  const RegulationBlock regulation{};
  const auto rows = InputRows(status, regulation, ListFill::Refresh);
  for (int r = 0; r < kInputRowCount; ++r) {
    const bool active = r == 0 || r == 7 || r == 8 || r == 12;
    EXPECT_EQ(rows[r].cells[1], active ? "1" : "0") << r;
    EXPECT_EQ(rows[r].image, active ? kInfoImage : kNoImage) << r;
    EXPECT_EQ(InputActive(status, r), active) << r;
  }
  for (const ListRow& row : InputRows(status, regulation, ListFill::SetUp)) {
    EXPECT_EQ(row.image, kNoImage);
  }
}

// Rows 11 and 12 read freqInputs[0] and [1]: 1000000/(2·20000) gives 25.000. SetUp shows "0.00"
// without computing.
TEST(InputRows, FrequencyOnlyOnInputs12And13) {
  StatusBlock status{};
  status.freqClock = 1000000;
  status.freqInputs[0] = {10000, 1};
  status.freqInputs[1] = {20000, 1};
  const RegulationBlock regulation{};
  const auto refresh = InputRows(status, regulation, ListFill::Refresh);
  for (int r = 0; r < 11; ++r) EXPECT_EQ(refresh[r].cells[2], "") << r;
  EXPECT_EQ(refresh[11].cells[2], "50.000");
  EXPECT_EQ(refresh[12].cells[2], "25.000");
  const auto setUp = InputRows(status, regulation, ListFill::SetUp);
  EXPECT_EQ(setUp[11].cells[2], "0.00");
  EXPECT_EQ(setUp[12].cells[2], "0.00");
}

// Widths come from the list's total width: 400 gives 240, 75 and 75.
TEST(InputRows, Columns) {
  const auto columns = InputColumns();
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_STREQ(columns[0].head, "№/Описание входа");
  EXPECT_EQ(columns[0].width(400), 240);
  EXPECT_STREQ(columns[2].head, "Частота Hz");
  EXPECT_EQ(columns[1].width(400), 75);
  EXPECT_EQ(columns[2].width(400), 75);
}

}  // namespace
}  // namespace kvn
