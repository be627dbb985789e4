// A 10 ms tick source on a thread of its own, for front ends without a window timer (kvnctl,
// benchmarks, tests that want real time). The window uses its own timer instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/link_state.h"

namespace kvn {

class TickThread {
 public:
  explicit TickThread(LinkState& state) : state_(state) {}
  ~TickThread() { Stop(); }
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

  void Start();
  void Stop();
  // Ticks delivered since construction; a tick is counted before the engine hears of it.
  long count() const { return count_.load(); }

 private:
  void Run();

  LinkState& state_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::atomic<long> count_{0};
};

}  // namespace kvn
