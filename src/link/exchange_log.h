// A bounded record of the exchanges the engine performed. The engine adds records without ever
// waiting for a reader; when the log is full the oldest record goes and is counted as dropped.
// Readers (the monitor window, kvnctl) take records out at their own pace.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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

 private:
  // A ring of slots, each behind its own lock, so that the engine can wait at most for one record
  // being copied out by a reader, never for a whole drain.
  struct Slot {
    std::mutex lock;
    std::uint64_t position = 0;  // which record (0, 1, ... in the order added) the slot holds
    bool filled = false;
    ExchangeRecord record;
  };

  std::size_t capacity_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<std::uint64_t> added_{0};   // records added; the next one gets this position
  std::atomic<std::uint64_t> nextRead_{0};  // the position the reader takes next
  std::atomic<std::uint64_t> dropped_{0};
  std::mutex addLock_;   // writers in turn (the engine is the only one in practice)
  std::mutex drainLock_;  // readers in turn
};

}  // namespace kvn
