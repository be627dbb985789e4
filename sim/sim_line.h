// The simulator's side of the link: a pseudo-terminal (pty_transport.h) or a TCP listener that
// plays a serial device server (tcp_transport.h). Both carry the one RTU slave.
#pragma once

#include <string>
#include <vector>

#include "sim/rtu_slave.h"

namespace kvn::sim {

class SimLine : public AnswerLine {
 public:
  // Makes the line ready for a master; false with the reason in *error.
  virtual bool open(std::string* error) = 0;
  // Runs the line thread, which feeds the slave until stop().
  virtual void start(RtuSlave& slave) = 0;
  // Ends the thread promptly (also in the middle of a paced or late answer) and closes the line.
  virtual void stop() = 0;
  // The name the master opens: a device path, or rtutcp://HOST:PORT.
  virtual const std::string& devicePath() const = 0;
  virtual const std::string& linkPath() const = 0;
  // When the last bytes of the latest answers went out, oldest first.
  virtual std::vector<Clock::time_point> answerEnds() const = 0;
};

}  // namespace kvn::sim
