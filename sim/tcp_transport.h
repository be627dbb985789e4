// The simulator as a controller behind a serial device server in raw TCP server mode: it listens
// on HOST:PORT and serves one connection at a time, with the pacing of the serial line behind it.
// A master that disconnects may connect again; the device keeps its state.
#pragma once

#include <string>
#include <thread>

#include "sim/pty_transport.h"
#include "sim/sim_line.h"

namespace kvn::sim {

class TcpTransport final : public SimLine {
 public:
  // options.tcpListen is HOST:PORT ([::1]:PORT for IPv6); port 0 takes any free port.
  explicit TcpTransport(LineOptions options);
  ~TcpTransport() override;
  TcpTransport(const TcpTransport&) = delete;
  TcpTransport& operator=(const TcpTransport&) = delete;

  bool open(std::string* error) override;
  void start(RtuSlave& slave) override;
  void stop() override;
  // rtutcp://HOST:PORT with the port actually bound.
  const std::string& devicePath() const override { return devicePath_; }
  std::vector<Clock::time_point> answerEnds() const override { return wake_.answerEnds(); }
  const std::string& linkPath() const override { return noLink_; }

  Clock::duration wireTime(std::size_t bytes) const override;
  void send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) override;

 private:
  void run(RtuSlave& slave);
  void dropClient();

  const LineOptions options_;
  const std::string noLink_;
  std::string devicePath_;
  int listener_ = -1;
  int client_ = -1;
  LineWake wake_;  // stop() ends every wait of the line thread through it
  std::thread thread_;
};

}  // namespace kvn::sim
