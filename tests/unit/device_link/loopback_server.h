// A listening socket on 127.0.0.1 that plays a serial device server for the links under test:
// it accepts one link, sends it the bytes a test gives and receives what the link sends. POSIX
// sockets (loopback_server_posix.cpp) or Winsock (loopback_server_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvn {

using Bytes = std::vector<std::uint8_t>;

class LoopbackServer {
 public:
  LoopbackServer();  // listens on a free port
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // Waits for the link to connect. A link that then sends less than a test expects fails the
  // test after a few seconds instead of hanging it.
  bool accept();
  // Sends all the bytes at once: each send leaves in a segment of its own, as from a device server
  // that forwards every byte it gets.
  bool send(const Bytes& bytes);
  // n bytes, or fewer when the link closes or stays silent for a few seconds.
  Bytes receive(std::size_t n);
  // Closes the accepted connection, as a device server that drops the link.
  void hangUp();

 private:
  std::intptr_t listener_ = -1;
  std::intptr_t client_ = -1;
  int port_ = 0;
};

}  // namespace kvn
