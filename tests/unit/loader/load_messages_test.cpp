/*
 * Checks the texts shown when a hex file is refused or has bytes outside the loadable range. Each
 * rejection keeps one fixed first line and adds the place and cause on a second. IgnoredRanges
 * joins adjacent out-of-range bytes into runs, and RangesText and RussianBytes format those runs
 * and their byte counts.
 */
#include "hexload/load_messages.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

TEST(HexRejectionText, KeepsTheClassicSentenceAndAddsWhereAndWhy) {
  const struct {
    HexReadResult result;
    const char* second;
  } cases[] = {
      {{HexFault::CannotOpen, 0, 0}, "Файл не удалось открыть."},
      {{HexFault::NoEndRecord, 0, 0}, "Файл кончается без записи конца файла :00000001FF."},
      {{HexFault::BadChecksum, 12, 0}, "Строка 12: неверная контрольная сумма."},
      {{HexFault::UnsupportedType, 3, 0x0A}, "Строка 3: тип записи 0A не поддерживается."},
      {{HexFault::NonZeroBase, 1, 0x1000},
       "Строка 1: расширенный адрес 0x1000 не поддерживается, загружаются только адреса 0x0000–0xFFFF."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexRejectionText(c.result), std::string("Формат выбранного файла неподходит для загрузки!\n") + c.second);
  }
}

TEST(IgnoredRanges, JoinsNeighbouringBytesFromTheLoadableEndOn) {
  HexCoverage written;
  // With 0x7400 as the limit, 0x73FF is loadable and left out of the result. 0x7400 and 0x7401
  // join into one run, 0x7403 stands alone after the gap, and 0xFFFF makes a third run, for four
  // bytes in all.
  for (int address : {0x73FF, 0x7400, 0x7401, 0x7403, 0xFFFF}) written.set(address);
  const std::vector<AddressRange> ranges = IgnoredRanges(written, 0x7400);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].first, 0x7400);
  EXPECT_EQ(ranges[0].last, 0x7401);
  EXPECT_EQ(ranges[1].first, 0x7403);
  EXPECT_EQ(ranges[2].last, 0xFFFF);
  EXPECT_EQ(ByteCount(ranges), 4);
  EXPECT_TRUE(IgnoredRanges(HexCoverage{}, 0x7400).empty());
}

TEST(IgnoredDataText, ListsAFewRunsAndCountsTheBytesInRussian) {
  EXPECT_EQ(RangesText({{0x8000, 0x8000}, {0x9000, 0x90FF}}), "0x8000, 0x9000–0x90FF");
  // After four runs the list stops with an ellipsis instead of naming the fifth.
  EXPECT_EQ(RangesText({{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}}), "0x0001, 0x0003, 0x0005, 0x0007, …");
  EXPECT_EQ(IgnoredDataText({{0x7400, 0x7402}}, 0x7400),
            "3 байта по адресам 0x7400–0x7402 не загружаются: загружаются только адреса 0x0000–0x73FF.");

  const struct {
    int count;
    const char* word;
  } words[] = {{1, "байт"}, {2, "байта"}, {4, "байта"}, {5, "байт"}, {11, "байт"},
               {12, "байт"}, {14, "байт"}, {21, "байт"}, {22, "байта"}, {112, "байт"}, {1534, "байта"}};
  for (const auto& w : words) EXPECT_STREQ(RussianBytes(w.count), w.word) << w.count;
}

}  // namespace
}  // namespace kvn
