// How a kvnctl command ends when it cannot succeed: an exit code and one line for stderr.
#pragma once

#include <stdexcept>
#include <string>

namespace kvn::cli {

enum ExitCode : int {
  kExitSuccess = 0,
  kExitWrongAnswer = 1,  // the controller answered wrongly, or a verify found a difference
  kExitDiffer = 1,       // diff: the two sets differ
  kExitUsage = 2,        // bad options, unreadable or unsuitable files
  kExitNoAnswer = 3,     // the port cannot be opened, or the controller is silent
  kExitInterrupted = 130,
};

// Thrown by a command to end the run; the session around it stops the engine on the way out.
class CommandFailure : public std::runtime_error {
 public:
  CommandFailure(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

// A failed exchange: bytes arrived but were wrong, or nothing arrived at all.
inline ExitCode ExitForFailedExchange(int bytesReceived) {
  return bytesReceived > 0 ? kExitWrongAnswer : kExitNoAnswer;
}

}  // namespace kvn::cli
