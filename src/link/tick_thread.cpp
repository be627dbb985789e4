#include "link/tick_thread.h"

#include <chrono>

#ifdef __linux__
#include <pthread.h>
#endif

namespace kvn {

void TickThread::Start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void TickThread::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

void TickThread::Run() {
#ifdef __linux__
  pthread_setname_np(pthread_self(), "kvn-tick");
#endif
  using Clock = std::chrono::steady_clock;
  constexpr auto kPeriod = std::chrono::milliseconds(10);
  // Ticks keep to the clock, not to the time each wake-up took, so 100 ticks last one second.
  auto next = Clock::now() + kPeriod;
  std::unique_lock lock(mutex_);
  while (!stop_.wait_until(lock, next, [this] { return stopping_; })) {
    ++count_;
    state_.Tick();
    next += kPeriod;
    const auto now = Clock::now();
    if (next < now) next = now + kPeriod;  // a long stall is not made up with a burst of ticks
  }
}

}  // namespace kvn
