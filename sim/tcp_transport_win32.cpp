#include "sim/tcp_transport_win32.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <array>

#include "sim/line_pacing.h"
#include "sim/listen_address.h"

namespace kvn::sim {
namespace {

// A master that takes nothing for this long is not reading: the answer is dropped.
constexpr std::chrono::milliseconds kWriteStall{200};

// Whole milliseconds until `deadline`, rounded up so that a wait never ends early; 0 once past.
DWORD MillisecondsUntil(Clock::time_point deadline) {
  const Clock::duration left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

std::string SystemError(const std::string& what) {
  return what + ": Winsock error " + std::to_string(::WSAGetLastError());
}

}  // namespace

WinsockTcpTransport::WinsockTcpTransport(LineOptions options)
    : options_(std::move(options)), listener_(INVALID_SOCKET), client_(INVALID_SOCKET) {}

// The events are closed only after stop() has joined the thread, since that thread's waits end
// through them.
WinsockTcpTransport::~WinsockTcpTransport() {
  stop();
  if (stopEvent_ != nullptr) ::CloseHandle(stopEvent_);
  if (socketEvent_ != nullptr) ::WSACloseEvent(socketEvent_);
}

bool WinsockTcpTransport::open(std::string* error) {
  ListenAddress address;
  if (!ParseListenAddress(options_.tcpListen, &address)) {
    *error = "bad TCP address " + options_.tcpListen + " (HOST:PORT or [IPV6]:PORT)";
    return false;
  }
  // Winsock serves a process only after WSAStartup; once is enough, and it stays up until exit.
  static const int started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) {
    *error = "cannot start Winsock: error " + std::to_string(started);
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0) {
    *error = SystemError("cannot resolve " + address.host);
    return false;
  }
  const addrinfo& first = *found;
  // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the listener.
  listener_ = ::WSASocketW(first.ai_family, first.ai_socktype, first.ai_protocol, nullptr, 0,
                           WSA_FLAG_NO_HANDLE_INHERIT);
  const bool listening = listener_ != INVALID_SOCKET &&
                         ::bind(listener_, first.ai_addr, static_cast<int>(first.ai_addrlen)) == 0 &&
                         ::listen(listener_, 4) == 0;
  ::freeaddrinfo(found);
  if (!listening) {
    *error = SystemError("cannot listen on " + options_.tcpListen);
    return false;
  }
  sockaddr_storage bound{};
  int length = sizeof bound;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  const int port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                      : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  const bool ipv6 = address.host.find(':') != std::string::npos;
  devicePath_ = "rtutcp://" + (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(port);
  // Manual reset: once stop sets it, it stays set, so every later wait in run and sleepUntil
  // returns at once.
  stopEvent_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  socketEvent_ = ::WSACreateEvent();
  if (stopEvent_ == nullptr || socketEvent_ == WSA_INVALID_EVENT) {
    *error = "cannot create the line's events";
    return false;
  }
  return true;
}

void WinsockTcpTransport::start(RtuSlave& slave) {
  thread_ = std::thread([this, &slave] { run(slave); });
}

void WinsockTcpTransport::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    ::SetEvent(stopEvent_);
    thread_.join();
  }
  dropClient();
  if (listener_ != INVALID_SOCKET) {
    ::closesocket(listener_);
    listener_ = INVALID_SOCKET;
  }
}

void WinsockTcpTransport::dropClient() {
  if (client_ == INVALID_SOCKET) return;
  ::closesocket(client_);
  client_ = INVALID_SOCKET;
}

// One master at a time, as a device server in raw mode serves it: a second connection waits in
// the listen queue until the first has gone. Only the socket watched has the event: the
// listener's pending connections must not wake the thread while a master is served.
void WinsockTcpTransport::run(RtuSlave& slave) {
  std::array<char, 512> chunk{};
  Clock::time_point lastByte{};
  while (!stopping_) {
    // WSAEventSelect also makes the socket nonblocking, which the drain loop below relies on to
    // see WSAEWOULDBLOCK.
    if (client_ != INVALID_SOCKET) {
      ::WSAEventSelect(listener_, nullptr, 0);
      ::WSAEventSelect(client_, socketEvent_, FD_READ | FD_CLOSE);
    } else {
      ::WSAEventSelect(listener_, socketEvent_, FD_ACCEPT);
    }
    // Mid-frame the wait ends at the frame gap after the last byte, rounded up to whole
    // milliseconds; when that is 0 the wait returns at once and lineIdle runs below.
    const DWORD timeout = slave.midFrame() ? MillisecondsUntil(lastByte + FrameGap(options_.baud)) : INFINITE;
    const std::array<HANDLE, 2> events{stopEvent_, socketEvent_};
    const DWORD woke = ::WaitForMultipleObjects(2, events.data(), FALSE, timeout);
    if (stopping_ || woke == WAIT_FAILED) break;
    if (woke == WAIT_OBJECT_0 + 1) {
      ::WSAResetEvent(socketEvent_);
      if (client_ == INVALID_SOCKET) {
        // The accepted socket takes on the listener's event selection and is nonblocking; the next
        // pass moves the event over to it.
        client_ = ::accept(listener_, nullptr, nullptr);
        const BOOL on = TRUE;
        if (client_ != INVALID_SOCKET) {
          ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        }
        continue;
      }
      // Reads until WSAEWOULDBLOCK so that everything buffered reaches the slave before the next
      // wait; 0 means the master closed, and any other error drops it too.
      for (;;) {
        const int n = ::recv(client_, chunk.data(), static_cast<int>(chunk.size()), 0);
        if (n > 0) {
          lastByte = Clock::now();
          slave.receive({reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::size_t>(n)},
                        lastByte);
          continue;
        }
        if (n == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK) dropClient();
        break;
      }
    }
    const Clock::time_point now = Clock::now();
    if (slave.midFrame() && now >= lastByte + FrameGap(options_.baud)) slave.lineIdle(now);
  }
}

// Waits in slices on the stop event: true once the deadline is reached, false as soon as stopping_
// is seen.
bool WinsockTcpTransport::sleepUntil(Clock::time_point deadline) {
  while (!stopping_) {
    const DWORD ms = MillisecondsUntil(deadline);
    if (ms == 0) return true;
    ::WaitForSingleObject(stopEvent_, ms);
  }
  return false;
}

Clock::duration WinsockTcpTransport::wireTime(std::size_t bytes) const {
  return options_.pacing ? CharacterTime(options_.baud) * static_cast<std::int64_t>(bytes) : Clock::duration::zero();
}

// Paced as a device server forwards what its serial line receives.
void WinsockTcpTransport::send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) {
  if (!sleepUntil(earliest)) return;
  const auto write = [&](const std::uint8_t* data, std::size_t n) {
    // Only the write ending at the answer's last byte notes the end, just before sending, so each
    // answer adds one entry however pacing splits it.
    if (data + n == bytes.data() + bytes.size()) noteEnd(Clock::now());
    writeAll(data, n);
  };
  if (!options_.pacing) {
    write(bytes.data(), bytes.size());
    return;
  }
  // The waits between paced parts go through sleepUntil, so they end when stop() is called.
  SendPaced(bytes, options_.baud, write, [this](Clock::time_point deadline) { return sleepUntil(deadline); });
}

std::vector<Clock::time_point> WinsockTcpTransport::answerEnds() const {
  std::lock_guard lock(endsMutex_);
  return {ends_.begin(), ends_.end()};
}

void WinsockTcpTransport::noteEnd(Clock::time_point at) {
  // Keeps the newest 4096 ends; the mutex guards ends_ against readers in other threads.
  constexpr std::size_t kEndsKept = 4096;
  std::lock_guard lock(endsMutex_);
  ends_.push_back(at);
  if (ends_.size() > kEndsKept) ends_.pop_front();
}

void WinsockTcpTransport::writeAll(const std::uint8_t* data, std::size_t n) {
  while (n > 0 && client_ != INVALID_SOCKET && !stopping_) {
    const int written = ::send(client_, reinterpret_cast<const char*>(data), static_cast<int>(n), 0);
    if (written > 0) {
      data += written;
      n -= static_cast<std::size_t>(written);
      continue;
    }
    if (::WSAGetLastError() != WSAEWOULDBLOCK) return;  // nobody is there to read: the answer is lost
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(client_, &writable);
    timeval stall{0, static_cast<long>(std::chrono::microseconds(kWriteStall).count())};
    // Waits at most kWriteStall for room; a timeout or a select error drops the rest of the
    // answer.
    if (::select(0, nullptr, &writable, nullptr, &stall) <= 0) return;
  }
}

}  // namespace kvn::sim
