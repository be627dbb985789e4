#include "kvnctl/conversation.h"

#include <utility>

#include "kvnctl/failure.h"
#include "link/commands.h"
#include "present/format.h"
#include "present/poll_line.h"
#include "present/port_failure.h"
#include "present/status_rows.h"

namespace kvn::cli {
namespace {

const char* NameOf(int code) {
  const char* name = CommandName(code);
  return name != nullptr ? name : "unknown command";
}

}  // namespace

std::string FailedExchangeText(int code, int bytesReceived) {
  if (bytesReceived == 0) return Sprintf("%s: no answer", NameOf(code));
  return Sprintf("%s: wrong answer (%d bytes received)", NameOf(code), bytesReceived);
}

Conversation::Conversation(LinkState& state, EventQueue& events, const RunLimits& limits,
                           std::string portLabel)
    : state_(state), events_(events), limits_(limits), portLabel_(std::move(portLabel)) {
  if (limits_.time) deadline_ = Clock::now() + *limits_.time;
}

LinkEvent Conversation::Next() {
  const LinkEvent event = events_.Pop(deadline_);
  switch (event.source) {
    case LinkEvent::Source::Timeout:
      if (!limits_.callerEndsRun) TimeLimitPassed();
      break;
    case LinkEvent::Source::PortFailure:
      throw CommandFailure(kExitNoAnswer, PortFailureCliText(portLabel_, event.port));
    case LinkEvent::Source::Interrupt:
      if (!limits_.callerEndsRun) throw CommandFailure(kExitInterrupted, "interrupted");
      break;
    case LinkEvent::Source::MainWindow:
      DoWindowWork(event.code, event.flag);
      if (event.code == CMD_ErrorSIO) {
        NoteFailure(event);
      } else if (event.flag == 1) {
        failuresInARow_ = 0;
      }
      if (hook_) hook_(event.code, event.flag);
      break;
    case LinkEvent::Source::Search:
    case LinkEvent::Source::Load: break;
  }
  return event;
}

void Conversation::Place(int code) {
  if (!state_.PlaceCommand(code)) {
    throw CommandFailure(kExitWrongAnswer, Sprintf("%s refused: a flash transfer runs", NameOf(code)));
  }
}

void Conversation::AwaitSuccess(int code) {
  for (;;) {
    const LinkEvent event = Next();
    if (event.source != LinkEvent::Source::MainWindow) continue;
    if (event.code == code && event.flag == 1) return;
    if (event.code == CMD_ErrorSIO && event.flag == code) {
      throw CommandFailure(ExitForFailedExchange(event.failureBytes),
                           FailedExchangeText(code, event.failureBytes));
    }
  }
}

void Conversation::AwaitResult(int code, int flag) {
  for (;;) {
    const LinkEvent event = Next();
    if (event.source == LinkEvent::Source::MainWindow && event.code == code && event.flag == flag) return;
  }
}

// What the window does with a result before it counts it: take the fresh block into its copy.
void Conversation::DoWindowWork(int code, int flag) {
  switch (ReactToResult(code, flag).work) {
    case ResultWork::Status:
      state_.CopyBlock(state_.statusRx, state_.statusCopy);
      // The controller restarted: its settings, calibration and version are read afresh.
      if (RestartReported(state_.statusCopy)) {
        state_.settingsRead = false;
        state_.calibrationRead = false;
        state_.versionRead = false;
      }
      break;
    case ResultWork::Calibration: state_.CopyBlock(state_.calibrationRx, state_.calibrationCopy); break;
    case ResultWork::Settings: state_.CopyBlock(state_.settingsRx, state_.settingsCopy); break;
    case ResultWork::Regulation: state_.CopyBlock(state_.regulationRx, state_.regulationCopy); break;
    case ResultWork::WriteAddress: state_.deviceAddress = state_.newAddress.load(); break;
    case ResultWork::Version:  // shown straight from versionData
    case ResultWork::None: break;
  }
}

void Conversation::NoteFailure(const LinkEvent& event) {
  ++failuresInARow_;
  lastFailedCode_ = event.flag;
  lastFailureBytes_ = event.failureBytes;
  if (limits_.failuresInARow > 0 && failuresInARow_ >= limits_.failuresInARow) {
    throw CommandFailure(ExitForFailedExchange(lastFailureBytes_),
                         Sprintf("%d exchanges in a row failed, the last one %s", failuresInARow_,
                                 FailedExchangeText(lastFailedCode_, lastFailureBytes_).c_str()));
  }
}

// A controller that answered wrongly at least last time is not reported as silent.
void Conversation::TimeLimitPassed() const {
  const double seconds = std::chrono::duration<double>(*limits_.time).count();
  std::string text = Sprintf("no result within the time limit of %g s", seconds);
  if (lastFailedCode_ != 0) {
    text += "; last failed exchange " + FailedExchangeText(lastFailedCode_, lastFailureBytes_);
  }
  throw CommandFailure(ExitForFailedExchange(lastFailureBytes_), text);
}

}  // namespace kvn::cli
