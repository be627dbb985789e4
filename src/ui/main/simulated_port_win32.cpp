/*
 * Always fails and gives the reason in *error; no simulator is created.
 */
#include "ui/main/simulated_port.h"

namespace kvn {

bool SimulatedPort::Start(const LinkState&, std::string* error) {
  *error = "the simulated controller serves a pseudo-terminal, which Windows does not have";
  return false;
}

}  // namespace kvn
