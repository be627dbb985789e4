// One TCP connection to a serial device server, as the links of both kinds (rtutcp://, rfc2217://)
// use it: connected within a time limit, written to whole, read without blocking. POSIX sockets
// (tcp_connection_posix.cpp) or Winsock (tcp_connection_win32.cpp), chosen by the build.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "link/line_timing.h"
#include "link/serial_port.h"

namespace kvn {

// How long the connection may take to come up before the host counts as unreachable.
inline constexpr std::chrono::milliseconds kTcpConnectTimeLimit{3000};

class TcpConnection {
 public:
  TcpConnection() = default;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  ~TcpConnection() { close(); }

  // Connects to the host and port of result.device; on failure sets result's error and detail.
  void connect(PortOpenResult& result);
  // Connected, and the far end has not closed or reset the connection.
  bool up() const { return socket_ != kNoSocket && !closed_; }
  // Sends all n bytes, waiting for room until the deadline; false when the connection dropped or
  // stayed full.
  bool send(const std::uint8_t* data, std::size_t n, LineClock::time_point deadline);
  // True when input is there or the connection is gone; false when the deadline passes first.
  bool waitReadable(LineClock::time_point deadline) const;
  // What has arrived, up to n bytes, without waiting: 0 when nothing has, -1 when the connection
  // is gone.
  long take(std::uint8_t* data, std::size_t n);
  // Sleeps until `until`; on POSIX sockets less when the connection is gone.
  void sleepUntil(LineClock::time_point until) const;
  // Marks the connection as gone: a far end that breaks the protocol is treated as one that hung up.
  void drop() { closed_ = true; }
  void close();

 private:
  bool waitFor(bool write, LineClock::time_point deadline) const;

  // The socket: a POSIX descriptor, or a Winsock SOCKET (whose INVALID_SOCKET is all ones too).
  static constexpr std::intptr_t kNoSocket = -1;
  std::intptr_t socket_ = kNoSocket;
  bool closed_ = false;  // the far end closed or reset the connection: nothing more arrives
};

}  // namespace kvn
