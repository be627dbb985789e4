// --simulate: a simulated controller stands in for COM<portNumber>, on a pseudo-terminal (on
// Windows, which has none, behind loopback TCP). The tool's own serial (or TCP) code talks to it
// exactly as to a real port.
#pragma once

#include <memory>
#include <string>

#include "link/link_state.h"

namespace kvn {
namespace sim {
class Simulator;
}

class SimulatedPort {
 public:
  // Starts a controller at the state's address and baud rate and points KVN_COM<portNumber> at
  // its line; call it before the engine starts. False with the reason in *error.
  bool Start(const LinkState& state, std::string* error);

  sim::Simulator* simulator() const { return simulator_.get(); }

 private:
  // Shared, so that the simulator's definition stays out of this header.
  std::shared_ptr<sim::Simulator> simulator_;
};

}  // namespace kvn
