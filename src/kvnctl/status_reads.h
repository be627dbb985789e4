// The poll that status --watch and log share: the window's read cycle, one call per status read.
#pragma once

#include <functional>

#include "kvnctl/commands.h"

namespace kvn::cli {

// Polls as the window does and calls onRead for each status read from the moment the views would
// show values: every block read, then the status again. Failed exchanges go to stderr when
// reportFailures is set. Returns at Ctrl+C or the time limit, or once onRead returns false; a line
// that fails more often in a row than the limits allow throws from the conversation.
void ForEachStatusRead(const Context& context, const RunLimits& limits, bool reportFailures,
                       const std::function<bool()>& onRead);

}  // namespace kvn::cli
