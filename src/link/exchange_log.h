// A bounded record of the exchanges the engine performed. The engine adds records without ever
// waiting for a reader; when the log is full the oldest record goes and is counted as dropped.
// Readers (the monitor window, kvnctl) take records out at their own pace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/exchange_record.h"

namespace kvn {

class ExchangeLog {
 public:
  explicit ExchangeLog(std::size_t capacity = 4096);
  ExchangeLog(const ExchangeLog&) = delete;
  ExchangeLog& operator=(const ExchangeLog&) = delete;

  // Engine side: keeps a copy of the record; never blocks on a reader.
  void Add(const ExchangeRecord& record);
  // Reader side: moves up to `most` of the oldest records, oldest first, to the end of `out`;
  // returns how many.
  std::size_t Drain(std::vector<ExchangeRecord>& out, std::size_t most = SIZE_MAX);
  // Records lost to a full log since construction.
  std::uint64_t Dropped() const;
  std::size_t capacity() const;
};

}  // namespace kvn
