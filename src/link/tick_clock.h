// The link counts its waits in ticks of 10 ms. Ticks fall on a grid that starts when a TickClock
// starts: tick k falls at origin + k·10 ms, exactly where a thread ticking every 10 ms from the
// same start would have delivered its k-th tick. Nothing runs between ticks: a wait knows the tick
// it ends at, the engine sleeps until the time of that tick, and the ticks left are read off the
// clock. Without a running TickClock the link's ticks are driven by hand (LinkState::Tick).
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "link/timer_resolution.h"

namespace kvn {

struct LinkState;

using TickTime = std::chrono::steady_clock::time_point;
inline constexpr std::chrono::milliseconds kTickPeriod{10};

// The ticks of the grid from `origin` that have fallen by `time`; 0 before the first.
long long TicksBy(TickTime origin, TickTime time);
// When tick `tick` of the grid from `origin` falls.
TickTime TimeOfTick(TickTime origin, long long tick);

// The tick source of the window, kvnctl and the benchmarks: puts the link's waits on the steady
// clock while it runs. It has no thread of its own and never wakes anybody.
class TickClock {
 public:
  explicit TickClock(LinkState& state) : state_(state) {}
  ~TickClock() { Stop(); }
  TickClock(const TickClock&) = delete;
  TickClock& operator=(const TickClock&) = delete;

  // The link's ticks follow the steady clock from now on.
  void Start();
  // Back to driven ticks, which nobody drives: a running wait keeps the ticks it had left and
  // ends only with a stop.
  void Stop();
  // Ticks that have fallen while the clock ran, over all its runs.
  long count() const;

 private:
  LinkState& state_;
  mutable std::mutex mutex_;
  bool running_ = false;
  TickTime origin_{};
  long earlier_ = 0;  // ticks of the runs before this one
  std::unique_ptr<FineTimerResolution> fineTimer_;  // while running: waits end on their tick
};

}  // namespace kvn
