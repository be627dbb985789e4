/*
 * Checks the channel list. ChannelRows merges a status block (raw codes, measured values, fault
 * bits), a regulation block (analog roles) and a calibration block (start codes and spans) into
 * kChannelRowCount rows. Each row has five cells (description, value, raw decimal, raw hex, mA)
 * and an image. SetUp and Refresh differ in how the number is padded and whether the current is
 * computed. Blocks holds zeroed blocks so each test sets only what it checks.
 */
#include "present/channel_rows.h"

#include <gtest/gtest.h>

#include "present/format.h"

namespace kvn {
namespace {

// Current is 4 + 16·(raw − zero)/span on the signed difference, floored at 0. Raw 3000, zero 1000
// and span 4000 give 4 + 8 = 12; raw 0 with zero 2000 gives -4, shown as 0. A zero span gives 0.
TEST(ChannelCurrent, SignedDifferenceScaledToTheSpanAndNeverBelowZero) {
  struct Case {
    std::uint16_t raw, zero, span;
    const char* shown;
  };
  for (const Case& c : {
           Case{3000, 1000, 4000, "12.000"},
           Case{500, 1000, 4000, "2.000"},
           Case{0, 1000, 4000, "0.000"},
           Case{5000, 1000, 4000, "20.000"},
           Case{1000, 1000, 4000, "4.000"},
           Case{0, 2000, 4000, "0.000"},     // -4 mA
           Case{65535, 0, 4000, "266.140"},  // no upper limit
           Case{3000, 1000, 0, "0.000"},
           Case{0, 0, 0, "0.000"},
       }) {
    EXPECT_EQ(Sprintf("%.3f", ChannelCurrent(c.raw, c.zero, c.span)), c.shown)
        << c.raw << " " << c.zero << " " << c.span;
  }
}

struct Blocks {
  StatusBlock status{};
  RegulationBlock regulation{};
  CalibrationBlock calibration{};

  std::vector<ListRow> Rows(ListFill fill) const {
    return ChannelRows(status, regulation, calibration, fill);
  }
};

// Row 1 is channel 2. Value 12.345 shows as 12.35, and raw 0x1234 is 4660 padded to width 5. Raw
// equals the start code, so the current is 4.000.
TEST(ChannelRows, ChannelCells) {
  Blocks b;
  b.status.measurements[1].raw = 0x1234;
  b.status.measurements[1].value = 12.345f;
  b.calibration.channels[1].startCode = 0x1234;
  b.calibration.channels[1].codeSpan = 4000;
  const auto rows = b.Rows(ListFill::Refresh);
  ASSERT_EQ(rows.size(), kChannelRowCount);
  const std::vector<std::string> expected{"2  -- ( 4-20 mA)", "12.35", " 4660", "0x1234", "4.000"};
  EXPECT_EQ(rows[1].cells, expected);
}

TEST(ChannelRows, SetUpPadsTheNumberAndShowsNoCurrent) {
  Blocks b;
  b.calibration.channels[0].codeSpan = 4000;  // a zero code would read 4 mA on a refresh
  b.regulation.analogRoles[0] = 0x25;
  b.regulation.analogRoles[1] = 0x80;
  const auto setUp = b.Rows(ListFill::SetUp);
  EXPECT_EQ(setUp[0].cells[0], " 1  ?? ( 4-20 mA)");
  EXPECT_EQ(setUp[0].cells[4], "0.000");
  EXPECT_EQ(setUp[1].cells[0], " 2  -- ( 4-20 mA)");
  const auto refresh = b.Rows(ListFill::Refresh);
  EXPECT_EQ(refresh[0].cells[0], "1  ?? ( 4-20 mA)");
  EXPECT_EQ(refresh[0].cells[4], "4.000");
  EXPECT_EQ(refresh[1].cells[0], "2  -- ( 4-20 mA)");
}

// Rows 6 to 11 are outputs 1 to 6 in mV. The value is rounded to a whole number (23.6 gives 24),
// the current cell is empty, and the number is padded in both fills.
TEST(ChannelRows, OutputRowsShowMillivoltsWithoutCurrent) {
  Blocks b;
  b.status.measurements[6].value = 23.6f;
  b.status.measurements[11].raw = 7;
  b.calibration.channels[0].codeSpan = 4000;
  for (ListFill fill : {ListFill::SetUp, ListFill::Refresh}) {
    const auto rows = b.Rows(fill);
    EXPECT_EQ(rows[6].cells,
              (std::vector<std::string>{" 7  Выход 1 (mV)", "24", "    0", "0x0000", ""}));
    EXPECT_EQ(rows[11].cells,
              (std::vector<std::string>{"12  Выход 6 (mV)", "0", "    7", "0x0007", ""}));
  }
}

// channelFaults bit 2 marks row 2; outputFaults 0x21 sets bits 0 and 5, which mark rows 6 and 11,
// so output bit n maps to row 6 + n.
TEST(ChannelRows, FaultBitsMarkChannelsAndOutputs) {
  Blocks b;
  b.status.channelFaults = 0x04;
  b.status.outputFaults = 0x21;
  const auto rows = b.Rows(ListFill::Refresh);
  for (int r = 0; r < kChannelRowCount; ++r) {
    const bool faulty = r == 2 || r == 6 || r == 11;
    EXPECT_EQ(rows[r].image, faulty ? kErrorImage : kNoImage) << r;
  }
}

// Even the faulty row 2 loses its image; only the description cell survives.
TEST(ChannelRows, WithoutReadingsKeepsOnlyTheDescriptions) {
  Blocks b;
  b.status.channelFaults = 0x04;
  const auto rows = b.Rows(ListFill::SetUp);
  const auto blank = WithoutReadings(rows);
  ASSERT_EQ(blank.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(blank[r].cells, (std::vector<std::string>{rows[r].cells[0], "", "", "", ""})) << r;
    EXPECT_EQ(blank[r].image, kNoImage) << r;
  }
}

// width() takes the list's total width and truncates its share, so 403 gives 67 for the mA column.
TEST(ChannelRows, Columns) {
  const auto columns = ChannelColumns();
  ASSERT_EQ(columns.size(), 5u);
  EXPECT_STREQ(columns[0].head, "№ (Описание)");
  EXPECT_EQ(columns[0].width(400), 110);
  EXPECT_STREQ(columns[4].head, "mA");
  EXPECT_EQ(columns[1].width(400), 66);
  EXPECT_EQ(columns[4].width(403), 67);  // the remainder is dropped
  EXPECT_EQ(columns[2].align, Align::Centre);
}

}  // namespace
}  // namespace kvn
