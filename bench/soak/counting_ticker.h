// A 10 ms tick source that also counts its ticks, so the soak can say how many ticks lay between
// a failed exchange and the next request.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/link_state.h"

namespace kvn::soak {

class CountingTicker {
 public:
  explicit CountingTicker(LinkState& state) : state_(state) {}
  ~CountingTicker() { Stop(); }
  CountingTicker(const CountingTicker&) = delete;
  CountingTicker& operator=(const CountingTicker&) = delete;

  void Start() { thread_ = std::thread([this] { Run(); }); }
  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
  }
  long count() const { return count_.load(); }

 private:
  // Counted before the engine hears of it: a request that the tick lets go out carries its number.
  void Run() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPeriod = std::chrono::milliseconds(10);
    auto next = Clock::now() + kPeriod;
    std::unique_lock lock(mutex_);
    while (!stop_.wait_until(lock, next, [this] { return stopping_; })) {
      ++count_;
      state_.Tick();
      next += kPeriod;
      if (next < Clock::now()) next = Clock::now() + kPeriod;
    }
  }

  LinkState& state_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::atomic<long> count_{0};
};

}  // namespace kvn::soak
