// The exchanges of a run, taken out of the engine's exchange log by a thread of their own and
// handed to whoever wants them (the capture file, the monitor's printer, the statistics). The
// engine never waits for any of them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "link/exchange_log.h"
#include "link/link_state.h"

namespace kvn::cli {

class ExchangeFeed {
 public:
  using Sink = std::function<void(const ExchangeRecord&)>;

  // Puts the feed's log in the state; sinks added later see the exchanges from then on.
  explicit ExchangeFeed(LinkState& state);
  ~ExchangeFeed();
  ExchangeFeed(const ExchangeFeed&) = delete;
  ExchangeFeed& operator=(const ExchangeFeed&) = delete;

  // Sinks run on the feed's thread, one record at a time, in the engine's order.
  void AddSink(Sink sink);
  // Takes the log out of the state, hands on what is left and ends the thread; the sinks are not
  // called after it returns. Call it after the engine has stopped to miss nothing.
  void Finish();
  // Exchanges lost because the sinks fell behind a full log.
  std::uint64_t Dropped() const { return log_.Dropped(); }

 private:
  void Run();
  void HandOn();

  LinkState& state_;
  ExchangeLog log_;
  std::mutex mutex_;  // guards sinks_ and finishing_
  std::condition_variable wake_;
  std::vector<Sink> sinks_;
  bool finishing_ = false;
  std::vector<ExchangeRecord> batch_;  // the feed thread's, then Finish's after the join
  std::thread thread_;
};

}  // namespace kvn::cli
