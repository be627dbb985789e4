/*
 * Keeps a bounded, mutex-guarded log of requests. add() appends, drops the oldest entry once
 * capacity is passed, counts the total and wakes every waiter. Both waits sleep on the same
 * condition variable.
 */
#include "sim/request_log.h"

namespace kvn::sim {

RequestLog::RequestLog(std::size_t capacity) : capacity_(capacity) {}

void RequestLog::add(const LoggedRequest& entry) {
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    if (entries_.size() > capacity_) entries_.pop_front();
    ++total_;
  }
  // Notified after the lock is released, so woken waiters do not block on it at once.
  added_.notify_all();
}

std::size_t RequestLog::size() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::vector<LoggedRequest> RequestLog::entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

bool RequestLog::waitForSize(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Waits on total_, not on the kept entries, so it still works once old entries have been
  // dropped.
  return added_.wait_for(lock, timeout, [&] { return total_ >= n; });
}

bool RequestLog::waitUntil(const std::function<bool(const std::vector<LoggedRequest>&)>& done,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate runs on a fresh copy with the mutex held, so done must not call back into this
  // log, or it deadlocks.
  return added_.wait_for(lock, timeout, [&] {
    return done(std::vector<LoggedRequest>(entries_.begin(), entries_.end()));
  });
}

}  // namespace kvn::sim
