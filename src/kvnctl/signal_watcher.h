// Ctrl+C (and SIGTERM) as events for the main thread. The signals are blocked in every thread,
// and one thread takes them with sigwait, so no handler ever runs inside the engine or a lock.
#pragma once

#include <atomic>
#include <thread>

#include "kvnctl/event_queue.h"

namespace kvn::cli {

class SignalWatcher {
 public:
  // Call before any thread is created, so that every thread inherits the blocked signals.
  static void BlockSignals();

  explicit SignalWatcher(EventQueue& events);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Run();

  EventQueue& events_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kvn::cli
