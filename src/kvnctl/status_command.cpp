#include <iostream>

#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/status_reads.h"
#include "kvnctl/status_view.h"

namespace kvn::cli {
namespace {

StatusSnapshot TakeSnapshot(LinkState& state) {
  StatusSnapshot snapshot{
      state.deviceAddress.load(), state.statusCopy, state.regulationCopy, state.calibrationCopy, {}};
  std::lock_guard lock(state.linkLock);
  snapshot.version = state.versionData;
  return snapshot;
}

// One snapshot; under --watch a JSON object per line, or text views separated by a rule. False
// once stdout is gone (the reader of a pipe has ended).
bool Show(const Context& context) {
  const StatusSnapshot snapshot = TakeSnapshot(context.state);
  if (context.options.json) {
    std::cout << StatusJson(snapshot).dump(context.options.watch ? -1 : 2) << "\n";
  } else {
    if (context.options.watch) std::cout << "----\n";
    PrintStatusText(std::cout, snapshot);
  }
  return static_cast<bool>(std::cout.flush());
}

}  // namespace

// The views fill once the window has read every block and then the status again; from then on a
// watch shows each status read. A watch reports failed exchanges and goes on until Ctrl+C,
// --timeout or the end of its reader.
int RunStatus(const Context& context) {
  const bool watch = context.options.watch;
  RunLimits limits = context.Limits();
  if (watch) limits = RunLimits{limits.time, 0, true};
  ForEachStatusRead(context, limits, watch, [&] { return Show(context) && watch; });
  return kExitSuccess;
}

}  // namespace kvn::cli
