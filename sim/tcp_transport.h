// The simulator as a controller behind a serial device server in raw TCP server mode: it listens
// on HOST:PORT and serves one connection at a time, with the pacing of the serial line behind it.
// A master that disconnects may connect again; the device keeps its state.
#pragma once

#include <atomic>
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
  const std::string& linkPath() const override { return noLink_; }

  Clock::duration wireTime(std::size_t bytes) const override;
  void send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) override;

 private:
  void run(RtuSlave& slave);
  void dropClient();
  bool sleepUntil(Clock::time_point deadline);
  void writeAll(const std::uint8_t* data, std::size_t n);

  const LineOptions options_;
  const std::string noLink_;
  std::string devicePath_;
  int listener_ = -1;
  int client_ = -1;
  int wakeRead_ = -1;  // written once by stop(): wakes every wait of the line thread
  int wakeWrite_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kvn::sim
