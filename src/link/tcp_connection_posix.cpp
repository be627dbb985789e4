#include "link/tcp_connection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link/posix_sleep.h"
#include "link/tcp_address.h"

namespace kvn {
namespace {

using Clock = LineClock;

void Fail(PortOpenResult& result, PortOpenError error, int systemError, std::string detail) {
  result.error = error;
  result.systemError = systemError;
  result.detail = std::move(detail);
}

PortOpenError ReasonOfConnect(int error) {
  switch (error) {
    case ECONNREFUSED: return PortOpenError::Refused;
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN: return PortOpenError::Unreachable;
    default: return PortOpenError::Other;
  }
}

// Waits for the connect begun on a non-blocking socket; the socket's error, or ETIMEDOUT.
int FinishConnect(int fd, Clock::time_point deadline) {
  for (;;) {
    pollfd watched{fd, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) return errno;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return errno;
    return error;
  }
}

// What arrived is acknowledged now rather than with the next request or after the delayed-ACK
// time (40 ms on Linux). A device server that leaves Nagle's algorithm on sends nothing more
// while a small segment of its own is unacknowledged: the rest of an answer, or the answer that
// follows its reply to the purge, would wait for that time. Linux keeps the setting only until
// the next delayed acknowledgement, so it is renewed after every read.
void AcknowledgeAtOnce([[maybe_unused]] int fd) {
#ifdef TCP_QUICKACK
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

}  // namespace

void TcpConnection::connect(PortOpenResult& result) {
  close();
  const TcpAddressParse parsed = ParseTcpAddress(result.device);
  if (!parsed.address) return Fail(result, PortOpenError::BadAddress, 0, parsed.error);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(parsed.address->port);
  const int lookup = ::getaddrinfo(parsed.address->host.c_str(), service.c_str(), &hints, &found);
  if (lookup != 0) {
    const int systemError = lookup == EAI_SYSTEM ? errno : 0;
    return Fail(result, PortOpenError::UnknownHost, systemError, ::gai_strerror(lookup));
  }
  // Every address of the host in turn, all within the one time limit.
  const auto deadline = Clock::now() + kTcpConnectTimeLimit;
  int error = ETIMEDOUT;
  for (const addrinfo* candidate = found; candidate != nullptr && socket_ == kNoSocket;
       candidate = candidate->ai_next) {
    const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            candidate->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = ::connect(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) error = FinishConnect(fd, deadline);
    if (error == 0) {
      socket_ = fd;
    } else {
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (socket_ == kNoSocket) return Fail(result, ReasonOfConnect(error), error, std::strerror(error));
  // A request is one small frame that must leave at once, not wait for more to send.
  const int on = 1;
  ::setsockopt(static_cast<int>(socket_), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool TcpConnection::send(const std::uint8_t* data, std::size_t n, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (up() && sent < n) {
    const ssize_t count = ::send(static_cast<int>(socket_), data + sent, n - sent, MSG_NOSIGNAL);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(true, deadline)) {
      continue;
    } else {
      if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed_ = true;
      return false;
    }
  }
  return sent == n;
}

bool TcpConnection::waitReadable(Clock::time_point deadline) const { return up() && waitFor(false, deadline); }

long TcpConnection::take(std::uint8_t* data, std::size_t n) {
  while (up()) {
    const ssize_t count = ::recv(static_cast<int>(socket_), data, n, MSG_DONTWAIT);
    if (count > 0) {
      AcknowledgeAtOnce(static_cast<int>(socket_));
      return static_cast<long>(count);
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    closed_ = true;
  }
  return -1;
}

void TcpConnection::sleepUntil(Clock::time_point until) const { SleepUnlessHungUp(static_cast<int>(socket_), until); }

void TcpConnection::close() {
  if (socket_ == kNoSocket) return;
  ::close(static_cast<int>(socket_));
  socket_ = kNoSocket;
  closed_ = false;
}

bool TcpConnection::waitFor(bool write, Clock::time_point deadline) const {
  for (;;) {
    pollfd watched{static_cast<int>(socket_), static_cast<short>(write ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&watched, 1, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // A closed or reset connection reports itself ready; the recv or send that follows says so.
    return ready > 0;
  }
}

}  // namespace kvn
