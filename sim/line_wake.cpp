/*
 * Pairs a non-blocking pipe with a stopping flag so that wake() ends every ppoll the line thread
 * waits in. sleepUntil, send and writeAll all check the flag, so nothing more goes out once it is
 * set. send waits until its earliest time, then writes the answer either at once or paced through
 * SendPaced. It records when the answer's last bytes go out, and answerEnds() copies those times
 * from a bounded deque.
 */
#include "sim/line_wake.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "sim/line_pacing.h"
#include "sim/pty_transport.h"

namespace kvn::sim {
namespace {

// A master that takes nothing for this long is not reading: the answer is dropped.
constexpr std::chrono::milliseconds kWriteStall{200};
// Answer ends kept: a benchmark's run of some minutes at four answers a second.
constexpr std::size_t kEndsKept = 4096;

}  // namespace

LineWake::~LineWake() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

bool LineWake::open(std::string* error) {
  std::array<int, 2> pipe{};
  if (::pipe2(pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  read_ = pipe[0];
  write_ = pipe[1];
  return true;
}

void LineWake::wake() {
  // The flag is set before the byte is written, so a thread woken by the byte sees it. The pipe is
  // never drained, so the byte keeps every later poll returning; if the pipe is full the write
  // fails, but the pipe is already readable.
  stopping_ = true;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(write_, &byte, 1);
}

bool LineWake::sleepUntil(Clock::time_point deadline) {
  // ppoll may return early on the wake pipe or a signal; the loop rechecks the flag and the time
  // left before waiting again.
  while (!stopping_) {
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return true;
    pollfd wake{read_, POLLIN, 0};
    const timespec timeout = ToTimespec(left);
    ::ppoll(&wake, 1, &timeout, nullptr);
  }
  return false;
}

void LineWake::send(std::span<const std::uint8_t> bytes, Clock::time_point earliest,
                    const LineOptions& options, int fd, PutBytes put) {
  if (!sleepUntil(earliest)) return;
  const auto write = [&](const std::uint8_t* data, std::size_t n) {
    // Only the write whose chunk ends at the answer's last byte notes the end, and it takes the
    // time before writeAll puts those bytes out.
    if (data + n == bytes.data() + bytes.size()) noteEnd(Clock::now());
    writeAll(fd, data, n, put);
  };
  // Without pacing, the whole answer goes out in one write as soon as earliest has passed.
  if (!options.pacing) {
    write(bytes.data(), bytes.size());
    return;
  }
  SendPaced(bytes, options.baud, write,
            [this](Clock::time_point deadline) { return sleepUntil(deadline); });
}

std::vector<Clock::time_point> LineWake::answerEnds() const {
  std::lock_guard lock(endsMutex_);
  return {ends_.begin(), ends_.end()};
}

void LineWake::noteEnd(Clock::time_point at) {
  std::lock_guard lock(endsMutex_);
  ends_.push_back(at);
  // Keeps at most kEndsKept times, dropping the oldest.
  if (ends_.size() > kEndsKept) ends_.pop_front();
}

void LineWake::writeAll(int fd, const std::uint8_t* data, std::size_t n, PutBytes put) {
  while (n > 0 && fd >= 0 && !stopping_) {
    const ssize_t written = put(fd, data, n);
    if (written > 0) {
      data += written;
      n -= static_cast<std::size_t>(written);
      continue;
    }
    // EINTR retries at once; EAGAIN or a zero-byte write falls through to wait for room.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return;  // nobody is there to read: the answer is lost
    std::array<pollfd, 2> fds{{{fd, POLLOUT, 0}, {read_, POLLIN, 0}}};
    const timespec stall = ToTimespec(kWriteStall);
    // Gives up, dropping the rest of the answer, when the poll fails, when no room appears within
    // kWriteStall, or when only the wake pipe fired.
    if (::ppoll(fds.data(), fds.size(), &stall, nullptr) <= 0 || !(fds[0].revents & POLLOUT)) return;
  }
}

Clock::duration WireTime(const LineOptions& options, std::size_t bytes) {
  // At 9600 baud a character takes 10/9600 s, about 1.04 ms, so an 8-byte answer takes about 8.3
  // ms.
  return options.pacing ? CharacterTime(options.baud) * static_cast<std::int64_t>(bytes)
                        : Clock::duration::zero();
}

}  // namespace kvn::sim
