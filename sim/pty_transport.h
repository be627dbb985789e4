// The simulator's serial line: a pseudo-terminal whose master side the simulator holds. One
// thread reads requests off it and writes the answers, paced at the line's speed if asked.
#pragma once

#include <string>
#include <thread>

#include "sim/line_wake.h"
#include "sim/sim_line.h"

namespace kvn::sim {

struct LineOptions {
  int baud = 19200;
  bool pacing = false;   // answers wait for the request's wire time and go out at line speed
  std::string linkPath;  // a symbolic link to the device, made on open, removed on stop
  std::string tcpListen;  // HOST:PORT to listen on as a serial device server, instead of a pty
};

class PtyTransport final : public SimLine {
 public:
  explicit PtyTransport(LineOptions options);
  ~PtyTransport() override;
  PtyTransport(const PtyTransport&) = delete;
  PtyTransport& operator=(const PtyTransport&) = delete;

  // Creates the pseudo-terminal (and the link).
  bool open(std::string* error) override;
  void start(RtuSlave& slave) override;
  // Also removes the link.
  void stop() override;

  const std::string& devicePath() const override { return devicePath_; }
  std::vector<Clock::time_point> answerEnds() const override { return wake_.answerEnds(); }
  const std::string& linkPath() const override { return options_.linkPath; }

  Clock::duration wireTime(std::size_t bytes) const override;
  void send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) override;

 private:
  void run(RtuSlave& slave);
  bool makeLink(std::string* error);
  void removeLink();

  const LineOptions options_;
  std::string devicePath_;
  int master_ = -1;
  LineWake wake_;  // stop() ends every wait of the line thread through it
  bool linked_ = false;
  std::thread thread_;
};

}  // namespace kvn::sim
