/*
 * Checks the status list built from a status block. It has a fixed count of two-column rows: a
 * status flag section, then a reset flag section, and drive fields shown in decimal, in hex or as
 * state names. Each bit row's image comes from BitImage, given that bit's flag mask and whether
 * the bit is set. The restart bit and the list's column heads and widths are checked as well.
 */
#include "present/status_rows.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

// Row 0 heads the status bits and row 22 the reset bits, so each section's eight bit rows start
// one row after its heading.
constexpr int kFirstStatusBitRow = 1;
constexpr int kFirstResetBitRow = 23;

TEST(StatusRows, ZeroBlockShowsZerosAndUnknownStatesWithoutImages) {
  const auto rows = StatusRows(StatusBlock{});
  ASSERT_EQ(rows.size(), kStatusRowCount);
  for (const ListRow& row : rows) {
    ASSERT_EQ(row.cells.size(), 2u);
    EXPECT_EQ(row.image, kNoImage) << row.cells[0];
  }
  EXPECT_EQ(rows[0].cells[0], "СТАТУС Контроллера:");
  EXPECT_EQ(rows[0].cells[1], "");
  EXPECT_EQ(rows[2].cells[0], "     1   Авария");
  EXPECT_EQ(rows[10].cells[0], "      Выход №1");
  EXPECT_EQ(rows[10].cells[1], "0");
  EXPECT_EQ(rows[14].cells[0], "     VFD.anable:");
  // A zero block still names every row; hex fields show 0x00, and drive state 0 reads as unknown.
  EXPECT_EQ(rows[14].cells[1], "0x00");
  EXPECT_EQ(rows[18].cells[1], "0.00");
  EXPECT_EQ(rows[19].cells[1], "неизвесная команда");
  EXPECT_EQ(rows[22].cells[0], "RESET СТАТУС:");
  EXPECT_EQ(rows[30].cells[0], "     7   ");
}

TEST(StatusRows, AlarmBitShowsTheErrorSignOnItsRowOnly) {
  StatusBlock status{};
  // Bit 1 is the alarm: only its row shows 1, with the error image.
  status.statusFlags = 0x02;
  const auto rows = StatusRows(status);
  for (int b = 0; b < 8; ++b) {
    const ListRow& row = rows[kFirstStatusBitRow + b];
    EXPECT_EQ(row.cells[1], b == 1 ? "1" : "0") << b;
    EXPECT_EQ(row.image, b == 1 ? kErrorImage : kNoImage) << b;
  }
}

TEST(StatusRows, EnableBitsShowTheInformationSign) {
  StatusBlock status{};
  // 0x1C sets bits 2, 3 and 4, and each of their rows shows the information image.
  status.statusFlags = 0x1C;
  const auto rows = StatusRows(status);
  for (int b = 0; b < 8; ++b) {
    const bool set = b >= 2 && b <= 4;
    EXPECT_EQ(rows[kFirstStatusBitRow + b].image, set ? kInfoImage : kNoImage) << b;
  }
}

TEST(StatusRows, ResetBitsFollowTheirOwnTable) {
  StatusBlock status{};
  // Reset bit 7 shows 1 but has no image.
  status.resetFlags = 0x80;
  auto rows = StatusRows(status);
  EXPECT_EQ(rows[kFirstResetBitRow + 7].cells[1], "1");
  EXPECT_EQ(rows[kFirstResetBitRow + 7].image, kNoImage);

  status.resetFlags = 0x0C;  // missing clock and watchdog: errors
  rows = StatusRows(status);
  EXPECT_EQ(rows[kFirstResetBitRow + 2].image, kErrorImage);
  EXPECT_EQ(rows[kFirstResetBitRow + 3].image, kErrorImage);
  EXPECT_EQ(rows[kFirstResetBitRow + 1].image, kNoImage);
  EXPECT_EQ(rows[kFirstStatusBitRow + 2].image, kNoImage);  // the status bits stay apart
}

TEST(StatusRows, BitImageRule) {
  struct Case {
    std::uint8_t flags;
    bool set;
    int image;
  };
  // Bit 0 of the flags gives an image to a set bit, and bit 4 makes it the error image rather than
  // information. A clear bit, or flags without bit 0 such as 0x10 alone, show none.
  for (const Case& c :
       {Case{0x11, true, kErrorImage}, Case{0x01, true, kInfoImage}, Case{0x11, false, kNoImage},
        Case{0x10, true, kNoImage}, Case{0x00, true, kNoImage}}) {
    EXPECT_EQ(BitImage(c.flags, c.set), c.image) << int{c.flags} << " " << c.set;
  }
}

TEST(StatusRows, DriveFields) {
  StatusBlock status{};
  status.analogOut[1] = 200;
  status.VFD.remote = 1;
  status.VFD.anable = 5;
  status.VFD.error = 0xAB;
  status.VFD.nPump = 2;
  // 49.996 rounds to 50.00 at two decimals.
  status.VFD.f = 49.996f;
  // State 18, VFD_Wait, is the last named state; 19 reads as unknown, as the command cell does for
  // CMD 19.
  status.VFD.CASE = 18;
  status.VFD.CMD = 19;
  status.VFD.timeout = 65535;
  const auto rows = StatusRows(status);
  EXPECT_EQ(rows[11].cells[1], "200");
  EXPECT_EQ(rows[13].cells[1], "1");
  EXPECT_EQ(rows[14].cells[1], "0x05");
  EXPECT_EQ(rows[16].cells[1], "0xAB");
  EXPECT_EQ(rows[17].cells[1], "2");
  EXPECT_EQ(rows[18].cells[1], "50.00");
  EXPECT_EQ(rows[19].cells[1], "VFD_Wait");
  EXPECT_EQ(rows[20].cells[1], "неизвесная команда");
  EXPECT_EQ(rows[21].cells[1], "65535");
}

TEST(StatusRows, VfdStateNames) {
  EXPECT_STREQ(VfdStateName(0), "неизвесная команда");
  EXPECT_STREQ(VfdStateName(1), "VFD_PowerOn");
  EXPECT_STREQ(VfdStateName(14), "VFD_StartPump_0");
  EXPECT_STREQ(VfdStateName(18), "VFD_Wait");
  EXPECT_STREQ(VfdStateName(19), "неизвесная команда");
  EXPECT_STREQ(VfdStateName(255), "неизвесная команда");
}

TEST(StatusRows, RestartBitAsksForReReads) {
  StatusBlock status{};
  // Only bit 7 reports a restart; 0x7F sets every other bit and reports none.
  status.statusFlags = 0x7F;
  EXPECT_FALSE(RestartReported(status));
  status.statusFlags = 0x80;
  EXPECT_TRUE(RestartReported(status));
}

TEST(StatusRows, Columns) {
  const auto columns = StatusColumns();
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_STREQ(columns[0].head, "№/Описание бита");
  // At a list width of 330 the description column gets 230 and the value column 75.
  EXPECT_EQ(columns[0].width(330), 230);
  EXPECT_STREQ(columns[1].head, "значение");
  EXPECT_EQ(columns[1].width(330), 75);
  EXPECT_EQ(columns[0].align, Align::Left);
}

}  // namespace
}  // namespace kvn
