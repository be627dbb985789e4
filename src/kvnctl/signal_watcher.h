// Ctrl+C (and SIGTERM) as events for the main thread, taken by a thread of their own so that no
// handler ever runs inside the engine or a lock. On POSIX the signals are blocked in every thread
// and the watcher takes them with sigwait (signal_watcher.cpp); on Windows the console's control
// handler only wakes the watcher (signal_watcher_win32.cpp).
#pragma once

#include <atomic>
#include <thread>

#include "kvnctl/event_queue.h"

namespace kvn::cli {

class SignalWatcher {
 public:
  // Call before any thread is created, so that every thread inherits the blocked signals (on
  // Windows: installs the console's control handler).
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
