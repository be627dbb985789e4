/*
 * Implements the loopback server on POSIX sockets. The constructor binds a listener to a free
 * loopback port, and accept takes one connection and gives it a five-second receive limit. send
 * and receive then work on that one client socket until hangUp or the destructor closes it.
 */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "tests/unit/device_link/loopback_server.h"

namespace kvn {

LoopbackServer::LoopbackServer() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address has port 0, so bind picks a free port; getsockname then writes the chosen
  // one back into address, which is why length is a variable and not a constant.
  socklen_t length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  listener_ = listener;
  port_ = ntohs(address.sin_port);
}

LoopbackServer::~LoopbackServer() {
  hangUp();
  ::close(static_cast<int>(listener_));
}

bool LoopbackServer::accept() {
  const int client = ::accept(static_cast<int>(listener_), nullptr, nullptr);
  if (client < 0) return false;
  // TCP_NODELAY stops the socket from holding back small sends to merge them, so each send leaves
  // as its own segment.
  const int on = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // SO_RCVTIMEO makes recv fail after five seconds of silence, which ends receive's loop short
  // instead of hanging the test.
  const timeval limit{5, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  client_ = client;
  return true;
}

bool LoopbackServer::send(const Bytes& bytes) {
  // MSG_NOSIGNAL turns a send to a closed link into an error return instead of SIGPIPE; a partial
  // send counts as a failure.
  return ::send(static_cast<int>(client_), bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

Bytes LoopbackServer::receive(std::size_t n) {
  Bytes bytes(n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t count = ::recv(static_cast<int>(client_), bytes.data() + got, n - got, 0);
    // A zero count means the link closed and a negative one covers the receive timeout; either way
    // the bytes gathered so far are returned.
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  bytes.resize(got);
  return bytes;
}

void LoopbackServer::hangUp() {
  if (client_ >= 0) ::close(static_cast<int>(client_));
  client_ = -1;
}

}  // namespace kvn
