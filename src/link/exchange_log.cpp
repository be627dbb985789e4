#include "link/exchange_log.h"

#include <algorithm>

namespace kvn {

ExchangeLog::ExchangeLog(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)), slots_(std::make_unique<Slot[]>(capacity_)) {}

void ExchangeLog::Add(const ExchangeRecord& record) {
  std::lock_guard writer(addLock_);
  const std::uint64_t position = added_.load(std::memory_order_relaxed);
  Slot& slot = slots_[position % capacity_];
  {
    std::lock_guard lock(slot.lock);
    // A reader updates nextRead_ while it holds the slot, so what we see here is settled: the
    // record we overwrite was either taken already or is lost.
    if (slot.filled && slot.position >= nextRead_.load()) dropped_.fetch_add(1);
    slot.record = record;
    slot.position = position;
    slot.filled = true;
  }
  added_.store(position + 1, std::memory_order_release);
}

std::size_t ExchangeLog::Drain(std::vector<ExchangeRecord>& out, std::size_t most) {
  std::lock_guard reader(drainLock_);
  std::size_t taken = 0;
  while (taken < most) {
    const std::uint64_t added = added_.load(std::memory_order_acquire);
    std::uint64_t wanted = nextRead_.load();
    if (wanted >= added) break;
    // Everything older than the last capacity_ records has been overwritten (and counted).
    if (added - wanted > capacity_) {
      wanted = added - capacity_;
      nextRead_.store(wanted);
    }
    // Room first: growing the vector under a slot's lock would keep the engine waiting.
    if (out.size() == out.capacity()) out.reserve(std::max<std::size_t>(16, 2 * out.capacity()));
    Slot& slot = slots_[wanted % capacity_];
    std::lock_guard lock(slot.lock);
    if (slot.position == wanted && slot.filled) {
      out.push_back(slot.record);
      ++taken;
    } else if (slot.position < wanted) {
      break;  // not written yet
    }
    // Taken, or overwritten by a newer record since we looked: either way the next one is due.
    nextRead_.store(wanted + 1);
  }
  return taken;
}

std::uint64_t ExchangeLog::Dropped() const { return dropped_.load(); }

std::size_t ExchangeLog::capacity() const { return capacity_; }

}  // namespace kvn
