/*
 * Folds exchange records into one total tally and one tally per command code. Each tally counts
 * exchanges, good ones and each verdict, and puts response times into a bucketed histogram.
 * Figures are worked out only on request, by walking the buckets in rising order, and Reset drops
 * everything.
 */
#include "link/link_statistics.h"

#include <algorithm>
#include <bit>

namespace kvn {
namespace {

static_assert(kVerdictCount == static_cast<std::size_t>(ExchangeVerdict::Sent) + 1, "a count per verdict");

constexpr int kExactBits = 11;  // times below 2^11 us keep their own bucket

// Keeps the top kExactBits significant bits of the time. For example, 5003 us has a bit width of
// 13, so 2 bits are dropped: 5003 >> 2 = 1250, and 1250 << 2 = 5000. Times below 2048 come back
// unchanged.
std::int64_t BucketOf(std::int64_t micros) {
  const auto value = static_cast<std::uint64_t>(micros);
  const int width = std::bit_width(value);
  if (width <= kExactBits) return micros;
  const int dropped = width - kExactBits;
  return static_cast<std::int64_t>((value >> dropped) << dropped);
}

}  // namespace

void LinkStatistics::TimeHistogram::Add(std::int64_t micros) {
  min_ = count_ == 0 ? micros : std::min(min_, micros);
  max_ = count_ == 0 ? micros : std::max(max_, micros);
  ++count_;
  ++buckets_[BucketOf(micros)];
}

// Nearest rank: the median is the time at rank ceil(n/2), p95 the one at rank ceil(0.95 n).
std::optional<ResponseTimes> LinkStatistics::TimeHistogram::Figures() const {
  if (count_ == 0) return std::nullopt;
  // Both ranks are ceilings done in integers. With 10 times, the median is at rank 5 and the p95
  // at rank (950 + 99) / 100 = 10.
  const std::uint64_t medianRank = (count_ + 1) / 2;
  const std::uint64_t p95Rank = (95 * count_ + 99) / 100;
  ResponseTimes times{min_, 0, 0, max_};
  std::uint64_t seen = 0;
  bool medianFound = false;
  // The map walks the buckets in rising time, so `seen` is the rank reached. The p95 rank is never
  // below the median rank, so the median is already set when the loop breaks.
  for (const auto& [bucket, count] : buckets_) {
    seen += count;
    // A bucket's lowest value may lie below the exact minimum; the figures stay within min..max.
    const std::int64_t value = std::clamp(bucket, min_, max_);
    if (!medianFound && seen >= medianRank) {
      times.median = value;
      medianFound = true;
    }
    if (seen >= p95Rank) {
      times.p95 = value;
      break;
    }
  }
  return times;
}

void LinkStatistics::Tally::Add(const ExchangeRecord& record) {
  ++figures.exchanges;
  ++figures.byVerdict[static_cast<std::size_t>(record.verdict)];
  if (record.verdict == ExchangeVerdict::Good) ++figures.good;
  // A negative time means the exchange had none. Such a record is counted but gives no time.
  if (record.responseMicros >= 0) times.Add(record.responseMicros);
}

LinkFigures LinkStatistics::Tally::Figures() const {
  LinkFigures result = figures;
  result.times = times.Figures();
  return result;
}

void LinkStatistics::Add(const ExchangeRecord& record) {
  total_.Add(record);
  // On a code's first record, operator[] creates an empty tally for it.
  byCommand_[record.command].Add(record);
}

void LinkStatistics::Reset() {
  total_ = Tally{};
  byCommand_.clear();
}

LinkFigures LinkStatistics::Total() const { return total_.Figures(); }

std::map<int, LinkFigures> LinkStatistics::ByCommand() const {
  std::map<int, LinkFigures> result;
  for (const auto& [code, tally] : byCommand_) result.emplace(code, tally.Figures());
  return result;
}

}  // namespace kvn
