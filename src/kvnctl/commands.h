// kvnctl's commands. Each runs one session of the engine and returns the exit code of a
// success; a failure ends it with a CommandFailure.
#pragma once

#include <string>

#include "kvnctl/conversation.h"
#include "kvnctl/event_queue.h"
#include "kvnctl/exchange_feed.h"
#include "kvnctl/options.h"
#include "link/link_state.h"

namespace kvn {
class ControllerJournal;
}

namespace kvn::cli {

struct Context {
  const Options& options;
  LinkState& state;
  EventQueue& events;
  ExchangeFeed* feed = nullptr;  // set for --trace, monitor, stats and report
  ControllerJournal* journal = nullptr;  // records every change made to the controller

  RunLimits Limits() const { return RunLimits{TimeLimit(options), kFailuresInARow, false}; }
  Conversation Talk(const RunLimits& limits) const {
    return Conversation(state, events, limits, options.port, journal);
  }
  Conversation Talk() const { return Talk(Limits()); }
};

int RunStatus(const Context& context);
int RunRead(const Context& context);
int RunBackup(const Context& context);
int RunRestore(const Context& context);
int RunDiff(const Context& context);
int RunFlash(const Context& context);
int RunSearch(const Context& context);
int RunReboot(const Context& context);
int RunResetAlarms(const Context& context);
int RunMonitor(const Context& context);
int RunStats(const Context& context);
int RunLog(const Context& context);
int RunJournal(const Context& context);
int RunReport(const Context& context);

}  // namespace kvn::cli
