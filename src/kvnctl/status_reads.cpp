/*
 * Runs a session over one conversation and hands status reads to a callback until Ctrl+C, the time
 * limit or the callback says stop.
 */
#include "kvnctl/status_reads.h"

#include <iostream>

#include "kvnctl/session.h"
#include "link/commands.h"
#include "present/read_cycle_watch.h"

namespace kvn::cli {

void ForEachStatusRead(const Context& context, const RunLimits& limits, bool reportFailures,
                       const std::function<bool()>& onRead) {
  Conversation link = context.Talk(limits);
  Session session(context.state, context.events);
  session.Start();
  ReadCycleWatch cycle;
  for (;;) {
    const LinkEvent event = link.Next();
    if (event.source == LinkEvent::Source::Interrupt || event.source == LinkEvent::Source::Timeout) return;
    if (event.source != LinkEvent::Source::MainWindow) continue;
    if (event.code == CMD_ErrorSIO) {
      if (reportFailures) std::cerr << "kvnctl: " << link.FailureText(event.flag, event.failure) << std::endl;
      continue;
    }
    // Only a status read with flag 1 reaches onRead, and only once the read cycle watch has noted
    // the views filled.
    if (!cycle.Note(event.code, event.flag) || event.code != CMD_ReadStatus || event.flag != 1) continue;
    if (!onRead()) return;
  }
}

}  // namespace kvn::cli
