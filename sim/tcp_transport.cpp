#include "sim/tcp_transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "sim/line_pacing.h"
#include "sim/listen_address.h"

namespace kvn::sim {
namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

TcpTransport::TcpTransport(LineOptions options) : options_(std::move(options)) {}

TcpTransport::~TcpTransport() { stop(); }

bool TcpTransport::open(std::string* error) {
  ListenAddress address;
  if (!ParseListenAddress(options_.tcpListen, &address)) {
    *error = "bad TCP address " + options_.tcpListen + " (HOST:PORT or [IPV6]:PORT)";
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int lookup = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found); lookup != 0) {
    *error = "cannot resolve " + address.host + ": " + ::gai_strerror(lookup);
    return false;
  }
  // Only the first resolved address is used; the others are never tried.
  const addrinfo& first = *found;
  listener_ = ::socket(first.ai_family, first.ai_socktype | SOCK_CLOEXEC, first.ai_protocol);
  const int on = 1;
  // A simulator started again on the port of one that just ended must not wait for TIME_WAIT.
  const bool listening = listener_ >= 0 && ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                         ::bind(listener_, first.ai_addr, first.ai_addrlen) == 0 && ::listen(listener_, 4) == 0;
  ::freeaddrinfo(found);
  if (!listening) {
    *error = SystemError("cannot listen on " + options_.tcpListen);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  // Reading back the bound port turns port 0, the system's free choice, into the real port; the
  // family test picks where the port sits in the address.
  const int port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                      : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  const bool ipv6 = address.host.find(':') != std::string::npos;
  devicePath_ = "rtutcp://" + (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(port);
  return wake_.open(error);
}

void TcpTransport::start(RtuSlave& slave) {
  thread_ = std::thread([this, &slave] { run(slave); });
}

void TcpTransport::stop() {
  if (thread_.joinable()) {
    wake_.wake();
    thread_.join();
  }
  dropClient();
  if (listener_ >= 0) {
    ::close(listener_);
    listener_ = -1;
  }
}

void TcpTransport::dropClient() {
  if (client_ < 0) return;
  ::close(client_);
  client_ = -1;
}

// One master at a time, as a device server in raw mode serves it: a second connection waits in
// the listen queue until the first has gone.
void TcpTransport::run(RtuSlave& slave) {
  std::array<std::uint8_t, 512> chunk{};
  Clock::time_point lastByte{};
  while (!wake_.stopping()) {
    const int watched = client_ >= 0 ? client_ : listener_;
    std::array<pollfd, 2> fds{{{watched, POLLIN, 0}, {wake_.fd(), POLLIN, 0}}};
    timespec gap{};
    // Mid-frame the wait ends at the frame gap after the last byte, so lineIdle runs on time even
    // when nothing more arrives; otherwise ppoll waits without limit.
    if (slave.midFrame()) gap = ToTimespec(lastByte + FrameGap(options_.baud) - Clock::now());
    if (::ppoll(fds.data(), fds.size(), slave.midFrame() ? &gap : nullptr, nullptr) < 0 && errno != EINTR) break;
    if (wake_.stopping()) break;
    if (client_ < 0 && (fds[0].revents & POLLIN)) {
      // Nonblocking, so a recv with nothing left returns EAGAIN instead of stalling the thread;
      // TCP_NODELAY keeps short answers from being held back.
      client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      const int on = 1;
      if (client_ >= 0) ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      continue;
    }
    // POLLHUP and POLLERR also go through recv, whose 0 or hard error then drops the client.
    if (client_ >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::recv(client_, chunk.data(), chunk.size(), 0);
      if (n > 0) {
        lastByte = Clock::now();
        slave.receive({chunk.data(), static_cast<std::size_t>(n)}, lastByte);
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) dropClient();
    }
    const Clock::time_point now = Clock::now();
    // Reached after a timeout or a handled event: once the gap since the last byte has passed, the
    // slave ends or drops what it holds.
    if (slave.midFrame() && now >= lastByte + FrameGap(options_.baud)) slave.lineIdle(now);
  }
}

Clock::duration TcpTransport::wireTime(std::size_t bytes) const {
  return WireTime(options_, bytes);
}

// Paced as a device server forwards what its serial line receives.
void TcpTransport::send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) {
  // MSG_NOSIGNAL keeps a write to a closed connection from raising SIGPIPE.
  const LineWake::PutBytes put = [](int fd, const void* data, std::size_t n) {
    return ::send(fd, data, n, MSG_NOSIGNAL);
  };
  wake_.send(bytes, earliest, options_, client_, put);
}

}  // namespace kvn::sim
