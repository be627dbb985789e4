#include "link/link_state.h"

#include <thread>

namespace kvn {

template <typename Ready>
void LinkState::Sleep(Ready ready) {
  std::unique_lock lock(wakeMutex_);
  if (ready()) return;
  ++idleCount_;
  wake_.wait(lock, ready);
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
  int count = delayTicks.load();
  // A value the engine writes between our load and our store must never be overwritten.
  while (count != 0 && !delayTicks.compare_exchange_weak(count, count - 1)) {
  }
  if (count != 1) return false;
  Wake();
  return true;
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

void LinkState::SetDelay(int ticks) { delayTicks.store(ticks); }

void LinkState::WaitForWork() {
  Sleep([this] {
    return stopRequest.load() || nextCommand.load(std::memory_order_relaxed) != 0 || delayTicks.load() == 0;
  });
}

void LinkState::WaitForDelay() {
  Sleep([this] { return stopRequest.load() || delayTicks.load() == 0; });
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
