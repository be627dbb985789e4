/*
 * Checks a command-line file before it is used, and ends the run with a usage error that names the
 * cause.
 */
#include "kvnctl/file_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kvnctl/failure.h"

namespace kvn::cli {

void RequireReadableFile(const std::string& path) {
  struct stat info {};
  // errno comes from whichever of stat or access failed.
  if (::stat(path.c_str(), &info) != 0 || ::access(path.c_str(), R_OK) != 0) {
    throw CommandFailure(kExitUsage, "cannot read " + path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) throw CommandFailure(kExitUsage, path + " is not a regular file");
}

}  // namespace kvn::cli
