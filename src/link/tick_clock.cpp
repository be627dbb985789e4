/*
 * Maps between steady-clock times and tick numbers, and counts ticks over runs under one mutex.
 * Start fixes the origin and moves LinkState onto the steady clock. Stop adds the run's ticks to
 * earlier_ and moves it back. count adds the current run's ticks to earlier_.
 */
#include "link/tick_clock.h"

#include "link/link_state.h"

namespace kvn {

long long TicksBy(TickTime origin, TickTime time) {
  if (time <= origin) return 0;
  // Integer division floors: 25 ms after origin gives 2 ticks.
  return (time - origin) / kTickPeriod;
}

TickTime TimeOfTick(TickTime origin, long long tick) { return origin + tick * kTickPeriod; }

void TickClock::Start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  running_ = true;
  fineTimer_ = std::make_unique<FineTimerResolution>();
  origin_ = std::chrono::steady_clock::now();
  state_.RunOnSteadyClock(origin_);
}

void TickClock::Stop() {
  std::lock_guard lock(mutex_);
  if (!running_) return;
  state_.RunOnDrivenTicks();
  // The run's ticks are added before running_ drops, so count never loses them.
  earlier_ += static_cast<long>(TicksBy(origin_, std::chrono::steady_clock::now()));
  fineTimer_.reset();
  running_ = false;
}

long TickClock::count() const {
  std::lock_guard lock(mutex_);
  if (!running_) return earlier_;
  return earlier_ + static_cast<long>(TicksBy(origin_, std::chrono::steady_clock::now()));
}

}  // namespace kvn
