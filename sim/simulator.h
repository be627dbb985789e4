// One simulated KVN5412-27ds on a pseudo-terminal or behind a TCP port, for tests, the tool's --simulate, benchmarks
// and the kvn5412ds-sim program: the device, its fault plan, its request log and its line.
#pragma once

#include <chrono>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/faults.h"
#include "sim/pty_transport.h"
#include "sim/sim_line.h"
#include "sim/request_log.h"
#include "sim/rtu_slave.h"

namespace kvn::sim {

struct SimOptions {
  std::uint8_t address = 0x70;
  int baud = 19200;  // 9600 or 19200; sets the frame gap and the pacing
  bool pacing = false;
  std::vector<FaultRule> faults;
  std::string linkPath;  // optional symbolic link to the device path
  // HOST:PORT (port 0: any free one): listen there as a serial device server in raw TCP mode
  // instead of making a pseudo-terminal. The device path is then rtutcp://HOST:PORT.
  std::string tcpListen;
  std::uint32_t seed = 1;
  std::chrono::milliseconds lateDelay{1200};
  std::chrono::milliseconds rebootSilence{2000};
};

class Simulator {
 public:
  explicit Simulator(const SimOptions& options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Opens the pseudo-terminal (or the TCP listener) and starts serving; false with the reason in *error.
  bool start(std::string* error = nullptr);
  void stop();

  // The path the master opens (the pseudo-terminal's device side).
  const std::string& devicePath() const { return line_->devicePath(); }
  const std::string& linkPath() const { return line_->linkPath(); }

  // When the last bytes of the latest answers went out on the line, oldest first.
  std::vector<Clock::time_point> answerEnds() const { return line_->answerEnds(); }

  Device& device() { return device_; }
  FaultPlan& faults() { return faults_; }
  const RequestLog& log() const { return log_; }

 private:
  const int baud_;
  Device device_;
  FaultPlan faults_;
  RequestLog log_;
  std::unique_ptr<SimLine> line_;
  RtuSlave slave_;
  bool started_ = false;
};

}  // namespace kvn::sim
