// The connection to a serial device server on Winsock: the same time limits and rules as
// tcp_connection_posix.cpp has on POSIX sockets.
#include <winsock2.h>
#include <mstcpip.h>
#include <ws2tcpip.h>

#include <string>
#include <thread>

#include "link/system_text_win32.h"
#include "link/tcp_address.h"
#include "link/tcp_connection.h"

namespace kvn {
namespace {

using Clock = LineClock;

void Fail(PortOpenResult& result, PortOpenError error, std::string detail) {
  result.error = error;
  result.detail = std::move(detail);
}

PortOpenError ReasonOfConnect(int error) {
  switch (error) {
    case WSAECONNREFUSED: return PortOpenError::Refused;
    case WSAETIMEDOUT:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAEHOSTDOWN:
    case WSAENETDOWN: return PortOpenError::Unreachable;
    default: return PortOpenError::Other;
  }
}

// Winsock serves a process only after WSAStartup; once is enough, and it stays up until exit.
int StartWinsock() {
  static const int error = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return error;
}

SOCKET SocketOf(std::intptr_t socket) { return static_cast<SOCKET>(socket); }

// Until `socket` is readable (or, with `write`, writable) or the deadline passes; a failed
// connect or a closed connection counts as ready, and the call that follows says which.
bool WaitFor(SOCKET socket, bool write, Clock::time_point deadline) {
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(socket, &ready);
  FD_SET(socket, &failed);
  const int ms = MillisecondsUntil(deadline);
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  return ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &limit) > 0;
}

// Waits for the connect begun on a non-blocking socket; the socket's error, or WSAETIMEDOUT.
int FinishConnect(SOCKET socket, Clock::time_point deadline) {
  if (!WaitFor(socket, true, deadline)) return WSAETIMEDOUT;
  int error = 0;
  int length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return ::WSAGetLastError();
  }
  return error;
}

}  // namespace

void TcpConnection::connect(PortOpenResult& result) {
  close();
  const TcpAddressParse parsed = ParseTcpAddress(result.device);
  if (!parsed.address) return Fail(result, PortOpenError::BadAddress, parsed.error);
  if (const int error = StartWinsock(); error != 0) return Fail(result, PortOpenError::Other, SystemText(error));

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(parsed.address->port);
  if (::getaddrinfo(parsed.address->host.c_str(), service.c_str(), &hints, &found) != 0) {
    return Fail(result, PortOpenError::UnknownHost, SystemText(::WSAGetLastError()));
  }
  // Every address of the host in turn, all within the one time limit.
  const auto deadline = Clock::now() + kTcpConnectTimeLimit;
  int error = WSAETIMEDOUT;
  for (const addrinfo* candidate = found; candidate != nullptr && socket_ == kNoSocket;
       candidate = candidate->ai_next) {
    const SOCKET socket = ::WSASocketW(candidate->ai_family, candidate->ai_socktype, candidate->ai_protocol, nullptr,
                                       0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
      error = ::WSAGetLastError();
      continue;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
    error = ::connect(socket, candidate->ai_addr, static_cast<int>(candidate->ai_addrlen)) == 0 ? 0
                                                                                                  : ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) error = FinishConnect(socket, deadline);
    if (error == 0) {
      socket_ = static_cast<std::intptr_t>(socket);
    } else {
      ::closesocket(socket);
    }
  }
  ::freeaddrinfo(found);
  if (socket_ == kNoSocket) return Fail(result, ReasonOfConnect(error), SystemText(error));
  // A request is one small frame that must leave at once, not wait for more to send.
  const BOOL on = TRUE;
  ::setsockopt(SocketOf(socket_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // Every segment that arrives is acknowledged at once, not after the delayed-ACK time: a device
  // server that leaves Nagle's algorithm on holds the rest of an answer, or the answer after its
  // reply to the purge, until its last small segment is acknowledged. A system that does not
  // offer the setting keeps its delayed acknowledgements.
  DWORD everySegment = 1;
  DWORD returned = 0;
  ::WSAIoctl(SocketOf(socket_), SIO_TCP_SET_ACK_FREQUENCY, &everySegment, sizeof everySegment, nullptr, 0, &returned,
             nullptr, nullptr);
}

bool TcpConnection::send(const std::uint8_t* data, std::size_t n, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (up() && sent < n) {
    const int count =
        ::send(SocketOf(socket_), reinterpret_cast<const char*>(data + sent), static_cast<int>(n - sent), 0);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK && waitFor(true, deadline)) continue;
    if (error != WSAEWOULDBLOCK) closed_ = true;
    return false;
  }
  return sent == n;
}

bool TcpConnection::waitReadable(Clock::time_point deadline) const { return up() && waitFor(false, deadline); }

long TcpConnection::take(std::uint8_t* data, std::size_t n) {
  if (!up()) return -1;
  const int count = ::recv(SocketOf(socket_), reinterpret_cast<char*>(data), static_cast<int>(n), 0);
  if (count > 0) return count;
  if (count < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) return 0;
  closed_ = true;
  return -1;
}

// Winsock has no wait that ends on a hang-up alone (a closed connection shows as readable, and so
// does every byte of the answer): the sleep runs its time, which the caller keeps to the rest of
// an answer's wire time, and the read that follows finds the connection gone.
void TcpConnection::sleepUntil(Clock::time_point until) const { std::this_thread::sleep_until(until); }

void TcpConnection::close() {
  if (socket_ == kNoSocket) return;
  ::closesocket(SocketOf(socket_));
  socket_ = kNoSocket;
  closed_ = false;
}

bool TcpConnection::waitFor(bool write, Clock::time_point deadline) const {
  return WaitFor(SocketOf(socket_), write, deadline);
}

}  // namespace kvn
