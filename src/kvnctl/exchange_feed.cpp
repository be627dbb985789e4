/*
 * A thread of the feed's own drains the engine's exchange log every 20 ms, or at once when Finish
 * wakes it, and passes each drained record to every sink while holding the mutex. The constructor
 * puts the log in the state before the thread starts. Finish joins the thread and then drains the
 * log once more on the calling thread.
 */
#include "kvnctl/exchange_feed.h"

#include <chrono>

namespace kvn::cli {
namespace {

// The engine performs at most a few hundred exchanges a second; the log holds seconds of them.
constexpr std::size_t kLogCapacity = 4096;
constexpr auto kDrainPeriod = std::chrono::milliseconds(20);

}  // namespace

ExchangeFeed::ExchangeFeed(LinkState& state) : state_(state), log_(kLogCapacity) {
  state_.SwapExchangeLog(&log_);
  thread_ = std::thread([this] { Run(); });
}

ExchangeFeed::~ExchangeFeed() { Finish(); }

void ExchangeFeed::AddSink(Sink sink) {
  std::lock_guard lock(mutex_);
  sinks_.push_back(std::move(sink));
}

void ExchangeFeed::Finish() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // Only this feed's log is taken out of the state; a different log put there since is left in
  // place.
  if (state_.exchangeLog.load() == &log_) state_.SwapExchangeLog(nullptr);
  HandOn();
}

void ExchangeFeed::Run() {
  std::unique_lock lock(mutex_);
  while (!finishing_) {
    wake_.wait_for(lock, kDrainPeriod, [this] { return finishing_; });
    lock.unlock();
    HandOn();
    lock.lock();
  }
}

void ExchangeFeed::HandOn() {
  batch_.clear();
  log_.Drain(batch_);
  if (batch_.empty()) return;
  std::lock_guard lock(mutex_);
  for (const ExchangeRecord& record : batch_) {
    for (const Sink& sink : sinks_) sink(record);
  }
}

}  // namespace kvn::cli
