/*
 * Builds the device, its fault plan, its request log and a line from MakeLine, then one RTU slave
 * over them; the members' declaration order makes line_ exist before slave_ binds to it. start
 * checks the settings, opens the line and starts its thread once.
 */
#include "sim/simulator.h"

#include "sim/line_factory.h"

namespace kvn::sim {

Simulator::Simulator(const SimOptions& options)
    : baud_(options.baud),
      device_(DeviceOptions{options.address, options.seed, options.rebootSilence}),
      faults_(options.seed),
      line_(MakeLine(LineOptions{options.baud, options.pacing, options.linkPath, options.tcpListen})),
      slave_(device_, faults_, log_, *line_, SlaveOptions{options.lateDelay, options.seed}) {
  for (const FaultRule& rule : options.faults) faults_.add(rule);
}

Simulator::~Simulator() { stop(); }

bool Simulator::start(std::string* error) {
  std::string reason;
  if (started_) {
    reason = "the simulator has been started already";
  } else if (baud_ != 9600 && baud_ != 19200) {
    reason = "the baud rate must be 9600 or 19200";
  } else if (line_->open(&reason)) {
    line_->start(slave_);
    started_ = true;
    return true;
  } else {
    // A line that failed to open is still stopped, which closes whatever part of it was opened.
    line_->stop();
  }
  if (error) *error = reason;
  return false;
}

void Simulator::stop() { line_->stop(); }

}  // namespace kvn::sim
