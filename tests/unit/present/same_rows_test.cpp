// The window builds the status and input lists again only when a status read differs from the
// last one shown in what the list shows. Every byte of a read is changed in turn: a change the
// comparison calls "same" must leave the rows as they were, and a change of the channels' readings
// alone must be called "same", which is what spares the work.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>

#include "present/input_rows.h"
#include "present/status_rows.h"

namespace kvn {
namespace {

using RowsOf = std::function<std::vector<ListRow>(const StatusBlock&)>;
using Same = bool (*)(const StatusBlock&, const StatusBlock&);

bool EqualRows(const std::vector<ListRow>& a, const std::vector<ListRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].cells != b[i].cells || a[i].image != b[i].image) return false;
  }
  return true;
}

StatusBlock BusyRead() {
  StatusBlock status{};
  auto* bytes = reinterpret_cast<std::uint8_t*>(&status);
  for (std::size_t i = 0; i < sizeof status; ++i) bytes[i] = static_cast<std::uint8_t>(0x35 + 7 * i);
  return status;
}

// Returns how many of the changed reads were called the same.
int CheckEveryByte(const RowsOf& rows, Same same) {
  const StatusBlock before = BusyRead();
  const std::vector<ListRow> shown = rows(before);
  EXPECT_TRUE(same(before, before));
  int calledSame = 0;
  for (std::size_t offset = 0; offset < sizeof(StatusBlock); ++offset) {
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      StatusBlock after = before;
      reinterpret_cast<std::uint8_t*>(&after)[offset] ^= flip;
      if (!same(before, after)) continue;
      ++calledSame;
      EXPECT_TRUE(EqualRows(rows(after), shown)) << "byte " << offset << " ^ " << int{flip};
    }
  }
  return calledSame;
}

bool OnlyChannelsMoved(Same same) {
  const StatusBlock before = BusyRead();
  StatusBlock after = before;
  for (Measurement& m : after.measurements) {
    m.raw = static_cast<std::uint16_t>(m.raw + 3);
    m.value = m.value + 0.5F;
  }
  after.outputBits ^= 0xFF;
  after.alarmCode ^= 0xFF;
  return same(before, after);
}

TEST(SameRows, StatusListIsBuiltAgainWheneverItsRowsWouldChange) {
  EXPECT_GT(CheckEveryByte(StatusRows, SameStatusRows), 0);
  EXPECT_TRUE(OnlyChannelsMoved(SameStatusRows));
}

TEST(SameRows, InputListIsBuiltAgainWheneverItsRowsWouldChange) {
  RegulationBlock regulation{};
  for (std::size_t i = 0; i < sizeof regulation.inputRoles; ++i) regulation.inputRoles[i] = static_cast<std::uint8_t>(i + 1);
  const RowsOf rows = [&](const StatusBlock& status) { return InputRows(status, regulation, ListFill::Refresh); };
  EXPECT_GT(CheckEveryByte(rows, SameInputRows), 0);
  EXPECT_TRUE(OnlyChannelsMoved(SameInputRows));
}

}  // namespace
}  // namespace kvn
