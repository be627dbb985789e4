// --simulate: a simulated controller on a pseudo-terminal stands in for COM<portNumber>. The
// tool's own serial code talks to it exactly as to a real port.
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
  // Shared only so that the Windows build, which has no simulator, never needs its definition.
  std::shared_ptr<sim::Simulator> simulator_;
};

}  // namespace kvn
