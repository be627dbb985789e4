// The bounded exchange log: what a reader gets, in which order, and what a full log loses.
#include "link/exchange_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kvn {
namespace {

ExchangeRecord Numbered(std::uint64_t sequence) {
  ExchangeRecord record;
  record.sequence = sequence;
  record.request[0] = static_cast<std::uint8_t>(sequence);
  return record;
}

std::vector<std::uint64_t> Sequences(const std::vector<ExchangeRecord>& records) {
  std::vector<std::uint64_t> sequences;
  for (const ExchangeRecord& record : records) sequences.push_back(record.sequence);
  return sequences;
}

TEST(ExchangeLogTest, AFullLogDropsTheOldestAndCountsThem) {
  ExchangeLog log(3);
  for (std::uint64_t n = 1; n <= 5; ++n) log.Add(Numbered(n));
  std::vector<ExchangeRecord> out;
  EXPECT_EQ(log.Drain(out), 3u);
  EXPECT_EQ(Sequences(out), (std::vector<std::uint64_t>{3, 4, 5}));
  EXPECT_EQ(out[0].request[0], 3) << "the whole record is kept";
  EXPECT_EQ(log.Dropped(), 2u);

  // Records already taken are not lost when their slots are reused.
  for (std::uint64_t n = 6; n <= 8; ++n) log.Add(Numbered(n));
  EXPECT_EQ(log.Dropped(), 2u);
  out.clear();
  EXPECT_EQ(log.Drain(out), 3u);
  EXPECT_EQ(Sequences(out), (std::vector<std::uint64_t>{6, 7, 8}));
  EXPECT_EQ(log.Drain(out), 0u) << "nothing twice";
}

TEST(ExchangeLogTest, APartialDrainLeavesTheRestInOrderAndOnlyUnreadRecordsCountAsDropped) {
  ExchangeLog log(4);
  for (std::uint64_t n = 1; n <= 4; ++n) log.Add(Numbered(n));
  std::vector<ExchangeRecord> out;
  EXPECT_EQ(log.Drain(out, 2), 2u);
  EXPECT_EQ(Sequences(out), (std::vector<std::uint64_t>{1, 2}));
  // 5 and 6 reuse the slots of 1 and 2 (taken), 7 the slot of 3 (never read).
  for (std::uint64_t n = 5; n <= 7; ++n) log.Add(Numbered(n));
  EXPECT_EQ(log.Dropped(), 1u);
  EXPECT_EQ(log.Drain(out), 4u);
  EXPECT_EQ(Sequences(out), (std::vector<std::uint64_t>{1, 2, 4, 5, 6, 7}));
}

TEST(ExchangeLogTest, ACapacityOfZeroStillKeepsTheNewestRecord) {
  ExchangeLog log(0);
  EXPECT_EQ(log.capacity(), 1u);
  log.Add(Numbered(1));
  log.Add(Numbered(2));
  std::vector<ExchangeRecord> out;
  log.Drain(out);
  EXPECT_EQ(Sequences(out), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(log.Dropped(), 1u);
}

// The engine adds while a reader drains in small bites: every record is either read, in order,
// or counted as dropped, never both and never neither.
TEST(ExchangeLogTest, AWriterAndAReaderAtOnceLoseNothingUncounted) {
  constexpr std::uint64_t kRecords = 20000;
  ExchangeLog log(16);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (std::uint64_t n = 1; n <= kRecords; ++n) log.Add(Numbered(n));
    written = true;
  });
  std::vector<ExchangeRecord> out;
  std::uint64_t last = 0;
  std::uint64_t read = 0;
  bool ordered = true;
  auto take = [&] {
    out.clear();
    const std::size_t taken = log.Drain(out, 5);
    for (const ExchangeRecord& record : out) {
      ordered = ordered && record.sequence > last && record.request[0] == static_cast<std::uint8_t>(record.sequence);
      last = record.sequence;
      ++read;
    }
    return taken;
  };
  while (!written) take();
  writer.join();
  while (take() > 0) {
  }
  EXPECT_TRUE(ordered);
  EXPECT_EQ(last, kRecords);
  EXPECT_EQ(read + log.Dropped(), kRecords);
}

}  // namespace
}  // namespace kvn
