#include "ui/main/simulated_port.h"

#include <cstdlib>

namespace kvn {

bool SimulatedPort::Start(const LinkState& state, std::string* error) {
  sim::SimOptions options;
  options.address = state.deviceAddress.load();
  options.baud = state.baudIndex.load() == 0 ? 9600 : 19200;
  simulator_ = std::make_unique<sim::Simulator>(options);
  if (!simulator_->start(error)) {
    simulator_.reset();
    return false;
  }
  const std::string variable = "KVN_COM" + std::to_string(state.portNumber.load());
  ::setenv(variable.c_str(), simulator_->devicePath().c_str(), 1);
  return true;
}

}  // namespace kvn
