// Files given on the command line are checked before the core's readers see them, so that a
// mistyped name gets its own message (and is never created by the parameter file's loader).
#pragma once

#include <string>

namespace kvn::cli {

// Ends the run with a usage error unless path names a regular file that can be read.
void RequireReadableFile(const std::string& path);

}  // namespace kvn::cli
