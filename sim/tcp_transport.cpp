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
#include <charconv>
#include <cstring>

#include "sim/line_pacing.h"

namespace kvn::sim {
namespace {

using std::chrono::milliseconds;

// A master that takes nothing for this long is not reading: the answer is dropped.
constexpr milliseconds kWriteStall{200};

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

struct ListenAddress {
  std::string host;
  std::string port;
};

// "HOST:PORT" or "[IPV6]:PORT", the port from 0 to 65535.
bool ParseListenAddress(const std::string& text, ListenAddress* address) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;
  }
  const std::string digits = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || port > 65535) return false;
  *address = {host, digits};
  return true;
}

}  // namespace

TcpTransport::TcpTransport(LineOptions options) : options_(std::move(options)) {}

TcpTransport::~TcpTransport() {
  stop();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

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
  const int port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                      : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  const bool ipv6 = address.host.find(':') != std::string::npos;
  devicePath_ = "rtutcp://" + (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(port);
  std::array<int, 2> wake{};
  if (::pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = SystemError("cannot create a pipe");
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  return true;
}

void TcpTransport::start(RtuSlave& slave) {
  thread_ = std::thread([this, &slave] { run(slave); });
}

void TcpTransport::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &wake, 1);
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
  while (!stopping_) {
    const int watched = client_ >= 0 ? client_ : listener_;
    std::array<pollfd, 2> fds{{{watched, POLLIN, 0}, {wakeRead_, POLLIN, 0}}};
    timespec gap{};
    if (slave.midFrame()) gap = ToTimespec(lastByte + FrameGap(options_.baud) - Clock::now());
    if (::ppoll(fds.data(), fds.size(), slave.midFrame() ? &gap : nullptr, nullptr) < 0 && errno != EINTR) break;
    if (stopping_) break;
    if (client_ < 0 && (fds[0].revents & POLLIN)) {
      client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      const int on = 1;
      if (client_ >= 0) ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      continue;
    }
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
    if (slave.midFrame() && now >= lastByte + FrameGap(options_.baud)) slave.lineIdle(now);
  }
}

bool TcpTransport::sleepUntil(Clock::time_point deadline) {
  while (!stopping_) {
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return true;
    pollfd wake{wakeRead_, POLLIN, 0};
    const timespec timeout = ToTimespec(left);
    ::ppoll(&wake, 1, &timeout, nullptr);
  }
  return false;
}

Clock::duration TcpTransport::wireTime(std::size_t bytes) const {
  return options_.pacing ? CharacterTime(options_.baud) * static_cast<std::int64_t>(bytes) : Clock::duration::zero();
}

// Paced as a device server forwards what its serial line receives.
void TcpTransport::send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) {
  if (!sleepUntil(earliest)) return;
  if (!options_.pacing) {
    writeAll(bytes.data(), bytes.size());
    return;
  }
  SendPaced(
      bytes, options_.baud, [this](const std::uint8_t* data, std::size_t n) { writeAll(data, n); },
      [this](Clock::time_point deadline) { return sleepUntil(deadline); });
}

void TcpTransport::writeAll(const std::uint8_t* data, std::size_t n) {
  while (n > 0 && client_ >= 0 && !stopping_) {
    const ssize_t written = ::send(client_, data, n, MSG_NOSIGNAL);
    if (written > 0) {
      data += written;
      n -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return;  // the master has gone: the answer is lost
    std::array<pollfd, 2> fds{{{client_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}}};
    const timespec stall = ToTimespec(kWriteStall);
    if (::ppoll(fds.data(), fds.size(), &stall, nullptr) <= 0 || !(fds[0].revents & POLLOUT)) return;
  }
}

}  // namespace kvn::sim
