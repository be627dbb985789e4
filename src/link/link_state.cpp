#include "link/link_state.h"

#include <algorithm>
#include <thread>

namespace kvn {

template <typename Ready>
void LinkState::Sleep(Ready ready) {
  std::unique_lock lock(wakeMutex_);
  if (ready()) return;
  ++idleCount_;
  do {
    // Nothing ticks on the steady clock: the sleeper wakes itself when its wait ends.
    if (const std::optional<TickTime> end = WaitEndTime()) {
      wake_.wait_until(lock, *end);
    } else {
      wake_.wait(lock);
    }
  } while (!ready());
}

bool LinkState::PlaceCommand(int code) {
  if (transferActive_.load()) return false;
  nextCommand.store(code, std::memory_order_release);
  Wake();
  return true;
}

void LinkState::PlaceFlashCommand(int code) {
  nextCommand.store(code, std::memory_order_release);
  Wake();
}

bool LinkState::Tick() {
  {
    std::lock_guard lock(tickMutex_);
    if (origin_) return false;
    ++drivenTicks_;
    if (waitEnd_ != drivenTicks_) return false;
  }
  Wake();
  return true;
}

int LinkState::DelayTicks() const {
  std::lock_guard lock(tickMutex_);
  return static_cast<int>(TicksLeftLocked());
}

void LinkState::RunOnSteadyClock(TickTime origin) {
  {
    std::lock_guard lock(tickMutex_);
    const long long left = TicksLeftLocked();
    origin_ = origin;
    waitEnd_ = NowLocked() + left;
  }
  Wake();  // a sleeper without an end time takes the new one
}

void LinkState::RunOnDrivenTicks() {
  {
    std::lock_guard lock(tickMutex_);
    const long long left = TicksLeftLocked();
    origin_.reset();
    waitEnd_ = drivenTicks_ + left;
  }
  Wake();
}

long long LinkState::NowLocked() const {
  return origin_ ? TicksBy(*origin_, std::chrono::steady_clock::now()) : drivenTicks_;
}

long long LinkState::TicksLeftLocked() const {
  const long long left = waitEnd_ - NowLocked();
  return left > 0 ? left : 0;
}

std::optional<TickTime> LinkState::WaitEndTime() const {
  std::lock_guard lock(tickMutex_);
  if (!origin_) return std::nullopt;
  return TimeOfTick(*origin_, waitEnd_);
}

void LinkState::RequestStop() {
  stopRequest.store(true);
  Wake();
}

void LinkState::ClearReadFlags() {
  calibrationRead = false;
  regulationRead = false;
  settingsRead = false;
  versionRead = false;
}

void LinkState::SetDelay(int ticks) { SetPollDelay(ticks, -1); }

void LinkState::SetPollDelay(int ticks, int interval) {
  std::lock_guard lock(tickMutex_);
  waitEnd_ = NowLocked() + (ticks > 0 ? ticks : 0);
  pollWaitInterval_ = interval;
}

LinkState::RunningWait LinkState::Running() const {
  std::lock_guard lock(tickMutex_);
  const int left = static_cast<int>(TicksLeftLocked());
  return {left, left > 0 ? pollWaitInterval_ : -1};
}

void LinkState::SetPollInterval(int ticks) {
  pollInterval.store(ticks);
  {
    std::lock_guard lock(tickMutex_);
    if (pollWaitInterval_ < 0 || TicksLeftLocked() == 0) return;
    const int interval = std::clamp(ticks, 0, kMaxPollIntervalTicks);
    waitEnd_ += interval - pollWaitInterval_;
    pollWaitInterval_ = interval;
  }
  Wake();  // a sleeper takes the new end, or finds its wait over
}

void LinkState::WaitForWork() {
  Sleep([this] {
    return stopRequest.load() || nextCommand.load(std::memory_order_relaxed) != 0 || DelayTicks() == 0;
  });
}

void LinkState::WaitForDelay() {
  Sleep([this] { return stopRequest.load() || DelayTicks() == 0; });
}

// Sequentially consistent on both sides: if the engine loaded the old log, its recording_ = true
// comes before that load, which comes before our exchange, so our wait sees it.
ExchangeLog* LinkState::SwapExchangeLog(ExchangeLog* log) {
  ExchangeLog* previous = exchangeLog.exchange(log);
  while (recording_.load()) std::this_thread::yield();
  return previous;
}

void LinkState::RecordExchange(const ExchangeRecord& record) {
  recording_.store(true);
  if (ExchangeLog* log = exchangeLog.load()) log->Add(record);
  recording_.store(false);
}

void LinkState::Wake() {
  // Taking the mutex orders the change before the waiter's test of its predicate.
  { std::lock_guard lock(wakeMutex_); }
  wake_.notify_all();
}

}  // namespace kvn
