// kvnctl's main thread in the window's place: it takes the engine's results, does the window's
// work on them (copying fresh blocks under linkLock, noticing a controller restart), places
// commands, and decides when a run must give up.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kvnctl/event_queue.h"
#include "link/link_state.h"

namespace kvn {
class ControllerJournal;
}

namespace kvn::cli {

struct RunLimits {
  std::optional<Clock::duration> time;  // none: no time limit
  int failuresInARow = 3;               // 0: failed exchanges never end the run
  bool callerEndsRun = false;           // Ctrl+C and the time limit come back from Next() as events
};

inline constexpr int kFailuresInARow = 3;

class Conversation {
 public:
  // portLabel names the port in messages as the user gave it; a failure names the port, the
  // address and the baud rate the exchange used. The journal, if any, sees every main-window
  // result after the window's work on it.
  Conversation(LinkState& state, EventQueue& events, const RunLimits& limits, std::string portLabel,
               ControllerJournal* journal = nullptr);

  // The next event, after the window's work on a main-window result. Ends the run (throws
  // CommandFailure) when the port cannot be opened, too many exchanges in a row have failed, or
  // the time limit passes or Ctrl+C comes while the caller does not take those itself.
  LinkEvent Next();
  // As Next, but a Timeout event comes back once `until` passes (before the run's time limit).
  LinkEvent Next(std::optional<Clock::time_point> until);
  // Called with every main-window result, after the window's work on it.
  void OnResult(std::function<void(int code, int flag)> hook) { hook_ = std::move(hook); }

  void Place(int code);
  // Waits for the success of a command placed once. The engine never repeats a command, so its
  // failed exchange ends the run.
  void AwaitSuccess(int code);
  // Waits for a main-window result: (code, 1) for a read, which the polling cycle repeats should it
  // fail; (code, 0), the notice that the engine starts the command, for one that nobody answers.
  void AwaitResult(int code, int flag);

  // A failed exchange in words, with the link it happened on: "CMD_ReadStatus: no answer (port
  // /dev/ttyUSB0, address 0x70, 19200 baud)".
  std::string FailureText(int code, const ExchangeFailure& failure) const;

 private:
  void DoWindowWork(int code, int flag);
  void NoteFailure(const LinkEvent& event);
  [[noreturn]] void TimeLimitPassed() const;

  LinkState& state_;
  EventQueue& events_;
  RunLimits limits_;
  std::string portLabel_;
  std::optional<Clock::time_point> deadline_;
  std::function<void(int, int)> hook_;
  ControllerJournal* journal_;
  int failuresInARow_ = 0;
  int lastFailedCode_ = 0;
  ExchangeFailure lastFailure_;
};

// What went wrong in one exchange: "CMD_ReadStatus: exception 2 (illegal data address)".
std::string FailedExchangeText(int code, const ExchangeFailure& failure);

}  // namespace kvn::cli
