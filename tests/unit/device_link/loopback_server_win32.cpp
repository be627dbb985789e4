/*
 * Implements the same loopback server on Winsock. Winsock is started once per process, and the
 * listener, the one accepted client and their options then follow the POSIX version. The SOCKET
 * handles are stored in the header's intptr_t fields and converted back on every call.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/unit/device_link/loopback_server.h"

namespace kvn {
namespace {

// SOCKET is an unsigned pointer-sized handle, so the fields hold it as intptr_t and this turns it
// back into a SOCKET for each Winsock call.
SOCKET SocketOf(std::intptr_t socket) { return static_cast<SOCKET>(socket); }

}  // namespace

LoopbackServer::LoopbackServer() {
  // A function-local static runs WSAStartup once, on the first server constructed, and its
  // initialisation is thread-safe; the result is kept only so the lambda runs.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets bind choose a free port, which getsockname reads back into address.
  int length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  listener_ = static_cast<std::intptr_t>(listener);
  port_ = ntohs(address.sin_port);
}

LoopbackServer::~LoopbackServer() {
  hangUp();
  ::closesocket(SocketOf(listener_));
}

bool LoopbackServer::accept() {
  const SOCKET client = ::accept(SocketOf(listener_), nullptr, nullptr);
  if (client == INVALID_SOCKET) return false;
  const BOOL on = TRUE;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // Winsock takes SO_RCVTIMEO as a DWORD in milliseconds rather than a timeval; 5000 gives the
  // same five seconds as the POSIX version.
  const DWORD limitMs = 5000;
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limitMs), sizeof limitMs);
  client_ = static_cast<std::intptr_t>(client);
  return true;
}

bool LoopbackServer::send(const Bytes& bytes) {
  const int size = static_cast<int>(bytes.size());
  // The whole buffer goes in one call; fewer bytes sent than asked counts as a failure.
  return ::send(SocketOf(client_), reinterpret_cast<const char*>(bytes.data()), size, 0) == size;
}

Bytes LoopbackServer::receive(std::size_t n) {
  Bytes bytes(n);
  std::size_t got = 0;
  while (got < n) {
    const int count =
        ::recv(SocketOf(client_), reinterpret_cast<char*>(bytes.data() + got), static_cast<int>(n - got), 0);
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  bytes.resize(got);
  return bytes;
}

void LoopbackServer::hangUp() {
  // client_ is -1 before accept and after every hangUp, so calling hangUp again, or the destructor
  // after it, closes nothing a second time.
  if (client_ != -1) ::closesocket(SocketOf(client_));
  client_ = -1;
}

}  // namespace kvn
