// What reaches kvnctl's main thread, which plays the window: the engine's posts to the three
// receivers, a port that failed to open, and Ctrl+C. The engine thread only pushes; the main
// thread pops.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "link/frames.h"
#include "link/link_state.h"
#include "link/receiver.h"
#include "link/serial_port.h"

namespace kvn::cli {

using Clock = std::chrono::steady_clock;

// What the engine says of a failed exchange: how many bytes the port delivered (0: a silent
// controller) and why they failed.
struct ExchangeFailure {
  int bytes = 0;
  AnswerVerdict verdict;
};

struct LinkEvent {
  enum class Source { MainWindow, Search, Load, PortFailure, Interrupt, Timeout };
  Source source = Source::Timeout;
  int code = 0;
  int flag = 0;
  ExchangeFailure failure;  // for a failure report
  PortOpenResult port;
};

// A main-window report of a command starting that needs no reader at once: the command expects
// an answer, so its result or failure follows within the command's time-out, and the reader takes
// the start from the queue then. Waking for it would wake kvnctl twice an exchange for nothing.
bool ReportCanWait(LinkEvent::Source source, int code, int flag);

class EventQueue {
 public:
  // Queues the event and wakes the reader.
  void Push(LinkEvent event);
  // Queues the event without waking the reader: it finds the event with the next one pushed, or
  // when its wait's deadline passes.
  void PushQuietly(LinkEvent event);
  // The oldest event; a Timeout event once the deadline passes with none waiting.
  LinkEvent Pop(std::optional<Clock::time_point> deadline);

 private:
  std::mutex mutex_;
  std::condition_variable pushed_;
  std::deque<LinkEvent> events_;
};

// One receiver slot's posts, handed to the queue on the engine thread.
class QueueReceiver final : public LinkReceiver {
 public:
  QueueReceiver(LinkEvent::Source source, LinkState& state, EventQueue& events)
      : source_(source), state_(state), events_(events) {}
  void post(int code, int flag) override;
  void portFailed(const PortOpenResult& result) override;

 private:
  bool IsFailureReport(int code, int flag) const;

  LinkEvent::Source source_;
  LinkState& state_;
  EventQueue& events_;
};

}  // namespace kvn::cli
