// The monitor table's rows: the cap, the failures-only view and the pause.
#include "present/exchange_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace kvn {
namespace {

// "gfg": a good, a failed and a good exchange, numbered on from `first`.
std::vector<ExchangeRecord> Records(const std::string& pattern, std::uint64_t first = 1) {
  std::vector<ExchangeRecord> records;
  for (char kind : pattern) {
    ExchangeRecord record;
    record.sequence = first++;
    record.verdict = kind == 'f' ? ExchangeVerdict::NoAnswer
                   : kind == 's' ? ExchangeVerdict::Sent
                                 : ExchangeVerdict::Good;
    records.push_back(record);
  }
  return records;
}

std::vector<std::uint64_t> Shown(const ExchangeRows& rows) {
  std::vector<std::uint64_t> sequences;
  for (std::size_t i = 0; i < rows.size(); ++i) sequences.push_back(rows.at(i).sequence);
  return sequences;
}

// What a view does: announce, append, announce, trim.
void Add(ExchangeRows& rows, const std::vector<ExchangeRecord>& records) {
  const std::size_t before = rows.size();
  const std::size_t added = rows.ShownAmong(records);
  rows.Append(records);
  ASSERT_EQ(rows.size(), before + added);
  const std::size_t over = rows.ShownOverCap();
  rows.Trim();
  ASSERT_EQ(rows.size(), before + added - over);
}

TEST(ExchangeRows, CapDropsTheOldestRows) {
  ExchangeRows rows(3);
  Add(rows, Records("ggg"));
  Add(rows, Records("gg", 4));
  EXPECT_EQ(Shown(rows), (std::vector<std::uint64_t>{3, 4, 5}));
  // A smaller cap drops at the next trim; a larger one keeps what there is.
  rows.SetCap(2);
  Add(rows, {});
  EXPECT_EQ(Shown(rows), (std::vector<std::uint64_t>{4, 5}));
  rows.SetCap(10);
  Add(rows, Records("g", 6));
  EXPECT_EQ(Shown(rows), (std::vector<std::uint64_t>{4, 5, 6}));
}

TEST(ExchangeRows, FailuresOnlyShowsFailedExchangesAndTheCapCountsAllKept) {
  ExchangeRows rows(4);
  Add(rows, Records("gfsf"));
  rows.SetFailuresOnly(true);
  EXPECT_EQ(Shown(rows), (std::vector<std::uint64_t>{2, 4}));
  EXPECT_EQ(rows.ShownAmong(Records("fgg")), 1u);
  // Two more push out records 1 and 2: only the failure 2 leaves the view.
  Add(rows, Records("gf", 5));
  EXPECT_EQ(Shown(rows), (std::vector<std::uint64_t>{4, 6}));
  rows.SetFailuresOnly(false);
  EXPECT_EQ(Shown(rows), (std::vector<std::uint64_t>{3, 4, 5, 6}));
}

TEST(ExchangeRows, PausedRowsWaitAndJoinOnResume) {
  ExchangeRows rows(3);
  Add(rows, Records("g"));
  rows.Pause();
  EXPECT_EQ(rows.ShownAmong(Records("ff")), 0u);
  Add(rows, Records("gfgf", 2));  // more than the cap: the newest three wait
  EXPECT_EQ(Shown(rows), (std::vector<std::uint64_t>{1}));

  const std::vector<ExchangeRecord> waited = rows.Resume();
  EXPECT_FALSE(rows.paused());
  ASSERT_EQ(waited.size(), 3u);
  EXPECT_EQ(waited.front().sequence, 3u);
  Add(rows, waited);
  EXPECT_EQ(Shown(rows), (std::vector<std::uint64_t>{3, 4, 5}));
  EXPECT_TRUE(rows.Resume().empty());
}

TEST(ExchangeRows, ClearForgetsKeptAndWaitingRecords) {
  ExchangeRows rows(5);
  Add(rows, Records("gfg"));
  rows.Pause();
  Add(rows, Records("ff", 4));
  rows.Clear();
  EXPECT_EQ(rows.size(), 0u);
  EXPECT_TRUE(rows.Resume().empty());
  Add(rows, Records("gf", 6));
  rows.SetFailuresOnly(true);
  EXPECT_EQ(Shown(rows), (std::vector<std::uint64_t>{7}));
}

}  // namespace
}  // namespace kvn
