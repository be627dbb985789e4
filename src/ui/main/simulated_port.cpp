/*
 * Starts a simulated controller that matches the link's address and baud settings and names its
 * device path as the configured port's. If the start fails, the simulator is dropped, so
 * simulator() returns null.
 */
#include "ui/main/simulated_port.h"

#include "link/serial_port.h"
#include "sim/simulator.h"

namespace kvn {

bool SimulatedPort::Start(const LinkState& state, std::string* error) {
  sim::SimOptions options;
  options.address = state.deviceAddress.load();
  // Baud index 0 selects 9600; every other index gives 19200.
  options.baud = state.baudIndex.load() == 0 ? 9600 : 19200;
  simulator_ = std::make_shared<sim::Simulator>(options);
  if (!simulator_->start(error)) {
    simulator_.reset();
    return false;
  }
  NamePortDevice(state.portNumber.load(), simulator_->devicePath());
  return true;
}

}  // namespace kvn
