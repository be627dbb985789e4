// The three parameter blocks as the polling cycle reads them after the start, for the commands
// that need the controller's whole parameter set before they act.
#pragma once

#include <string>

#include "kvnctl/conversation.h"

namespace kvn::cli {

// Waits, with progress under `task`, until settings, calibration and regulation have each been
// read once; their window copies then hold the controller's blocks. Replaces the result hook.
void AwaitParameterBlocks(Conversation& link, const std::string& task);

}  // namespace kvn::cli
