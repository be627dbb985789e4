// Link statistics from exchange records: per command code and in total, the exchanges, the good
// ones, the failures by verdict and the response times. Fed by whoever drains an ExchangeLog.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "link/exchange_record.h"

namespace kvn {

inline constexpr std::size_t kVerdictCount = 8;  // the values of ExchangeVerdict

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
  double goodShare() const { return exchanges == 0 ? 0.0 : double(good) / double(exchanges); }
};

class LinkStatistics {
 public:
  void Add(const ExchangeRecord& record);
  void Reset();
  LinkFigures Total() const;
  // Per command code, in rising code.
  std::map<int, LinkFigures> ByCommand() const;
};

}  // namespace kvn
