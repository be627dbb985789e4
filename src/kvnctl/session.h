// The engine, its 10 ms ticks and the three receivers, run the way the window runs them: the
// receivers are registered before the start, the ticks start before the engine and stop first.
#pragma once

#include "kvnctl/event_queue.h"
#include "link/engine.h"
#include "link/link_state.h"
#include "link/tick_clock.h"

namespace kvn::cli {

class Session {
 public:
  Session(LinkState& state, EventQueue& events);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start();
  // Waits for the engine to restore and close the port; nothing is posted after it returns.
  void Stop();

 private:
  LinkState& state_;
  QueueReceiver mainWindow_;
  QueueReceiver search_;
  QueueReceiver load_;
  TickClock ticks_;
  LinkEngine engine_;
  bool started_ = false;
};

}  // namespace kvn::cli
