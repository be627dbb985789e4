// The simulator as a serial device server on Windows, with Winsock: the behaviour of
// tcp_transport.h (one master at a time, the serial line's pacing, a master may connect again),
// its line thread waiting on Winsock's events and a stop event instead of poll and a pipe.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/pty_transport.h"
#include "sim/sim_line.h"

namespace kvn::sim {

class WinsockTcpTransport final : public SimLine {
 public:
  // options.tcpListen is HOST:PORT ([::1]:PORT for IPv6); port 0 takes any free port.
  explicit WinsockTcpTransport(LineOptions options);
  ~WinsockTcpTransport() override;
  WinsockTcpTransport(const WinsockTcpTransport&) = delete;
  WinsockTcpTransport& operator=(const WinsockTcpTransport&) = delete;

  bool open(std::string* error) override;
  void start(RtuSlave& slave) override;
  void stop() override;
  // rtutcp://HOST:PORT with the port actually bound.
  const std::string& devicePath() const override { return devicePath_; }
  const std::string& linkPath() const override { return noLink_; }
  std::vector<Clock::time_point> answerEnds() const override;

  Clock::duration wireTime(std::size_t bytes) const override;
  void send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) override;

 private:
  void run(RtuSlave& slave);
  // Sleeps until `deadline`; false when stop() came first.
  bool sleepUntil(Clock::time_point deadline);
  void writeAll(const std::uint8_t* data, std::size_t n);
  void dropClient();
  void noteEnd(Clock::time_point at);

  const LineOptions options_;
  const std::string noLink_;
  std::string devicePath_;
  std::uintptr_t listener_;  // SOCKETs; INVALID_SOCKET when there is none
  std::uintptr_t client_;
  void* stopEvent_ = nullptr;    // set by stop(): every wait of the line thread ends
  void* socketEvent_ = nullptr;  // the watched socket has something to take
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex endsMutex_;
  std::deque<Clock::time_point> ends_;  // when the last bytes of the latest answers went out
};

}  // namespace kvn::sim
