#include "link/transport_tcp.h"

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

#include "link/frame_read.h"
#include "link/line_timing.h"
#include "link/posix_sleep.h"
#include "link/tcp_address.h"

namespace kvn {
namespace {

using Clock = LineClock;
using std::chrono::milliseconds;

PortOpenResult Failed(PortOpenResult result, PortOpenError error, int systemError, std::string detail) {
  result.error = error;
  result.systemError = systemError;
  result.detail = std::move(detail);
  return result;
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

class TcpPort final : public SerialPort {
 public:
  ~TcpPort() override { close(); }

  PortOpenResult open(const std::string& name) override {
    close();
    PortOpenResult result;
    result.name = name;
    result.device = ResolvePortName(name);
    const TcpAddressParse parsed = ParseTcpAddress(result.device);
    if (!parsed.address) return Failed(std::move(result), PortOpenError::BadAddress, 0, parsed.error);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(parsed.address->port);
    const int lookup = ::getaddrinfo(parsed.address->host.c_str(), service.c_str(), &hints, &found);
    if (lookup != 0) {
      const int systemError = lookup == EAI_SYSTEM ? errno : 0;
      return Failed(std::move(result), PortOpenError::UnknownHost, systemError, ::gai_strerror(lookup));
    }
    // Every address of the host in turn, all within the one time limit.
    const auto deadline = Clock::now() + kTcpConnectTimeLimit;
    int error = ETIMEDOUT;
    for (const addrinfo* candidate = found; candidate != nullptr && fd_ < 0; candidate = candidate->ai_next) {
      const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              candidate->ai_protocol);
      if (fd < 0) {
        error = errno;
        continue;
      }
      error = ::connect(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 ? 0 : errno;
      if (error == EINPROGRESS) error = FinishConnect(fd, deadline);
      if (error == 0) {
        fd_ = fd;
      } else {
        ::close(fd);
      }
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) return Failed(std::move(result), ReasonOfConnect(error), error, std::strerror(error));
    // A request is one small frame that must leave at once, not wait for more to send.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return result;
  }

  // The device server owns the line settings; the link itself has none to keep or restore.
  void saveLineSettings() override {}
  void restoreLineSettings() override {}
  // The device server still sends at the line's speed: the wire time counts as on a serial line.
  void setLine(int baud) override { baud_ = baud == 9600 ? 9600 : 19200; }

  void setReadTimeout(int ms) override { readTimeout_ = milliseconds(std::max(ms, 0)); }

  // A late answer to an earlier request may still be on its way in; it must not be taken for the
  // answer to the next one.
  void purgeInput() override {
    std::array<std::uint8_t, 256> stale{};
    while (fd_ >= 0 && !closed_) {
      const ssize_t count = ::recv(fd_, stale.data(), stale.size(), MSG_DONTWAIT);
      if (count > 0 || (count < 0 && errno == EINTR)) continue;
      if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
      break;
    }
  }

  // The whole frame goes to the socket in one call, so it leaves in one segment.
  void write(const std::uint8_t* data, std::size_t n) override {
    const auto start = Clock::now();
    const auto deadline = start + WriteTimeFor(n);
    std::size_t sent = 0;
    while (fd_ >= 0 && !closed_ && sent < n) {
      const ssize_t count = ::send(fd_, data + sent, n - sent, MSG_NOSIGNAL);
      if (count > 0) {
        sent += static_cast<std::size_t>(count);
      } else if (count < 0 && errno == EINTR) {
        continue;
      } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLOUT, deadline)) {
        continue;
      } else {
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed_ = true;
        return;  // dropped or stuck: the engine sees the missing answer
      }
    }
    sentBy_ = std::max(Clock::now(), start + WireTime(n, baud_));
  }

  // As on a serial line: n bytes, or fewer when the time-out counted from the frame's last byte
  // passes first. A connection the far end has closed returns at once, as a pulled USB adapter
  // does; the engine reads once per command, so that cannot spin it. A device server may forward
  // each byte in a segment of its own: between the first bytes and the rest the read sleeps
  // through the rest's wire time instead of waking for every segment.
  std::size_t read(std::uint8_t* data, std::size_t n) override {
    const auto deadline = std::max(Clock::now(), sentBy_) + readTimeout_;
    Connection connection{*this};
    const FrameRead got = ReadFrame(connection, data, n, deadline, baud_);
    lastByteAt_ = got.lastByteAt;
    return got.received;
  }

  void close() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    closed_ = false;
  }

  Clock::time_point sentAt() const override { return sentBy_; }
  Clock::time_point lastByteAt() const override { return lastByteAt_; }

 private:
  // The socket as ReadFrame sees it.
  struct Connection {
    TcpPort& port;

    bool waitReadable(Clock::time_point deadline) const {
      return port.fd_ >= 0 && !port.closed_ && port.WaitFor(POLLIN, deadline);
    }

    long take(std::uint8_t* data, std::size_t n) const {
      while (port.fd_ >= 0 && !port.closed_) {
        const ssize_t count = ::recv(port.fd_, data, n, MSG_DONTWAIT);
        if (count > 0) return static_cast<long>(count);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        port.closed_ = true;
      }
      return -1;
    }

    void sleepUntil(Clock::time_point until) const { SleepUnlessHungUp(port.fd_, until); }

    Clock::time_point now() const { return Clock::now(); }
  };

  // False when the deadline passes first.
  bool WaitFor(short events, Clock::time_point deadline) const {
    for (;;) {
      pollfd watched{fd_, events, 0};
      const int ready = ::poll(&watched, 1, MillisecondsUntil(deadline));
      if (ready < 0 && errno == EINTR) continue;
      // A closed or reset connection reports itself ready; the recv or send that follows says so.
      return ready > 0;
    }
  }

  int fd_ = -1;
  bool closed_ = false;  // the far end closed or reset the connection: nothing more arrives
  milliseconds readTimeout_{0};
  int baud_ = 19200;
  Clock::time_point sentBy_{};  // when the last frame written has left the device server's line
  Clock::time_point lastByteAt_{};  // when the last read's last byte came
};

}  // namespace

std::unique_ptr<SerialPort> MakeTcpPort() { return std::make_unique<TcpPort>(); }

}  // namespace kvn
