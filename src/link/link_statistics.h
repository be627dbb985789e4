// Link statistics from exchange records: per command code and in total, the exchanges, the good
// ones, the failures by verdict and the response times. Fed by whoever drains an ExchangeLog.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "link/exchange_record.h"

namespace kvn {

inline constexpr std::size_t kVerdictCount = 9;  // the values of ExchangeVerdict

struct ResponseTimes {  // microseconds, over the exchanges that had one
  std::int64_t min = 0;
  std::int64_t median = 0;
  std::int64_t p95 = 0;
  std::int64_t max = 0;
};

struct LinkFigures {
  std::uint64_t exchanges = 0;
  std::uint64_t good = 0;
  std::array<std::uint64_t, kVerdictCount> byVerdict{};  // indexed by ExchangeVerdict
  std::optional<ResponseTimes> times;                    // none until a response time was seen
  // Of the exchanges that expected an answer: commands sent without one are neither good nor failed.
  double goodShare() const {
    const std::uint64_t judged = exchanges - byVerdict[static_cast<std::size_t>(ExchangeVerdict::Sent)];
    return judged == 0 ? 0.0 : double(good) / double(judged);
  }
};

class LinkStatistics {
 public:
  void Add(const ExchangeRecord& record);
  void Reset();
  LinkFigures Total() const;
  // Per command code, in rising code.
  std::map<int, LinkFigures> ByCommand() const;

 private:
  // Response times in buckets: exact below 2048 us, above that within 1/1024 of the time (the
  // bucket keeps its lowest value). The memory is bounded by the number of distinct buckets, a
  // few thousand even for times of minutes, however many exchanges come; min and max are exact.
  class TimeHistogram {
   public:
    void Add(std::int64_t micros);
    std::optional<ResponseTimes> Figures() const;

   private:
    std::map<std::int64_t, std::uint64_t> buckets_;
    std::uint64_t count_ = 0;
    std::int64_t min_ = 0;
    std::int64_t max_ = 0;
  };
  struct Tally {
    LinkFigures figures;
    TimeHistogram times;
    void Add(const ExchangeRecord& record);
    LinkFigures Figures() const;
  };

  Tally total_;
  std::map<int, Tally> byCommand_;
};

}  // namespace kvn
