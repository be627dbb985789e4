// The link to a controller behind a serial device server, on Winsock: the same connection, time
// limits and read rules as transport_tcp.cpp has on POSIX sockets.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>

#include "link/line_timing.h"
#include "link/system_text_win32.h"
#include "link/tcp_address.h"
#include "link/transport_tcp.h"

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
    if (const int error = StartWinsock(); error != 0) {
      return Failed(std::move(result), PortOpenError::Other, 0, SystemText(error));
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(parsed.address->port);
    if (::getaddrinfo(parsed.address->host.c_str(), service.c_str(), &hints, &found) != 0) {
      return Failed(std::move(result), PortOpenError::UnknownHost, 0, SystemText(::WSAGetLastError()));
    }
    // Every address of the host in turn, all within the one time limit.
    const auto deadline = Clock::now() + kTcpConnectTimeLimit;
    int error = WSAETIMEDOUT;
    for (const addrinfo* candidate = found; candidate != nullptr && socket_ == INVALID_SOCKET;
         candidate = candidate->ai_next) {
      const SOCKET socket = ::WSASocketW(candidate->ai_family, candidate->ai_socktype, candidate->ai_protocol,
                                         nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
      if (socket == INVALID_SOCKET) {
        error = ::WSAGetLastError();
        continue;
      }
      u_long nonBlocking = 1;
      ::ioctlsocket(socket, FIONBIO, &nonBlocking);
      error = ::connect(socket, candidate->ai_addr, static_cast<int>(candidate->ai_addrlen)) == 0
                  ? 0
                  : ::WSAGetLastError();
      if (error == WSAEWOULDBLOCK) error = FinishConnect(socket, deadline);
      if (error == 0) {
        socket_ = socket;
      } else {
        ::closesocket(socket);
      }
    }
    ::freeaddrinfo(found);
    if (socket_ == INVALID_SOCKET) return Failed(std::move(result), ReasonOfConnect(error), 0, SystemText(error));
    // A request is one small frame that must leave at once, not wait for more to send.
    const BOOL on = TRUE;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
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
    std::array<char, 256> stale{};
    while (socket_ != INVALID_SOCKET && !closed_) {
      const int count = ::recv(socket_, stale.data(), static_cast<int>(stale.size()), 0);
      if (count > 0) continue;
      if (count == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK) closed_ = true;
      break;
    }
  }

  // The whole frame goes to the socket in one call, so it leaves in one segment.
  void write(const std::uint8_t* data, std::size_t n) override {
    const auto start = Clock::now();
    const auto deadline = start + WriteTimeFor(n);
    std::size_t sent = 0;
    while (socket_ != INVALID_SOCKET && !closed_ && sent < n) {
      const int count = ::send(socket_, reinterpret_cast<const char*>(data + sent), static_cast<int>(n - sent), 0);
      if (count > 0) {
        sent += static_cast<std::size_t>(count);
        continue;
      }
      const int error = ::WSAGetLastError();
      if (error == WSAEWOULDBLOCK && WaitFor(socket_, true, deadline)) continue;
      if (error != WSAEWOULDBLOCK) closed_ = true;
      return;  // dropped or stuck: the engine sees the missing answer
    }
    sentBy_ = std::max(Clock::now(), start + WireTime(n, baud_));
  }

  // As on a serial line: n bytes, or fewer when the time-out counted from the frame's last byte
  // passes first. A connection the far end has closed returns at once, as a pulled USB adapter
  // does; the engine reads once per command, so that cannot spin it.
  std::size_t read(std::uint8_t* data, std::size_t n) override {
    const auto deadline = std::max(Clock::now(), sentBy_) + readTimeout_;
    std::size_t got = 0;
    lastByteAt_ = {};
    while (socket_ != INVALID_SOCKET && !closed_ && got < n && WaitFor(socket_, false, deadline)) {
      const int count = ::recv(socket_, reinterpret_cast<char*>(data + got), static_cast<int>(n - got), 0);
      if (count > 0) {
        got += static_cast<std::size_t>(count);
        lastByteAt_ = Clock::now();
      } else if (count == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK) {
        closed_ = true;
      }
    }
    return got;
  }

  void close() override {
    if (socket_ == INVALID_SOCKET) return;
    ::closesocket(socket_);
    socket_ = INVALID_SOCKET;
    closed_ = false;
  }

  Clock::time_point sentAt() const override { return sentBy_; }
  Clock::time_point lastByteAt() const override { return lastByteAt_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  bool closed_ = false;  // the far end closed or reset the connection: nothing more arrives
  milliseconds readTimeout_{0};
  int baud_ = 19200;
  Clock::time_point sentBy_{};  // when the last frame written has left the device server's line
  Clock::time_point lastByteAt_{};  // when the last read's last byte came
};

}  // namespace

std::unique_ptr<SerialPort> MakeTcpPort() { return std::make_unique<TcpPort>(); }

}  // namespace kvn
