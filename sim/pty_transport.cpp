#include "sim/pty_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "sim/line_pacing.h"

namespace kvn::sim {
namespace {

using std::chrono::milliseconds;

// Nobody holds the device side: the master reports a hang-up until someone opens it again.
constexpr milliseconds kReopenPoll{20};
// A device side that takes nothing for this long is not being read: the answer is dropped.
constexpr milliseconds kWriteStall{200};

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

PtyTransport::PtyTransport(LineOptions options) : options_(std::move(options)) {}

PtyTransport::~PtyTransport() {
  stop();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

bool PtyTransport::open(std::string* error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    *error = SystemError("cannot open a pseudo-terminal");
    return false;
  }
  std::array<char, 128> name{};
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name.data(), name.size()) != 0) {
    *error = SystemError("cannot unlock the pseudo-terminal");
    return false;
  }
  devicePath_ = name.data();
  // Raw both ways: no echo of answers back to us, no line editing of binary frames.
  termios raw{};
  ::tcgetattr(master_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(master_, TCSANOW, &raw);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  std::array<int, 2> wake{};
  if (::pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = SystemError("cannot create a pipe");
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  return makeLink(error);
}

bool PtyTransport::makeLink(std::string* error) {
  if (options_.linkPath.empty()) return true;
  struct stat existing {};
  if (::lstat(options_.linkPath.c_str(), &existing) == 0) {
    // A link left behind by an earlier run is replaced; anything else is not ours to touch.
    if (!S_ISLNK(existing.st_mode)) {
      *error = options_.linkPath + " exists and is not a symbolic link";
      return false;
    }
    ::unlink(options_.linkPath.c_str());
  }
  if (::symlink(devicePath_.c_str(), options_.linkPath.c_str()) != 0) {
    *error = SystemError(("cannot create the link " + options_.linkPath).c_str());
    return false;
  }
  linked_ = true;
  return true;
}

void PtyTransport::removeLink() {
  if (!linked_) return;
  linked_ = false;
  std::array<char, PATH_MAX> target{};
  const ssize_t n = ::readlink(options_.linkPath.c_str(), target.data(), target.size() - 1);
  if (n > 0 && devicePath_ == std::string(target.data(), static_cast<std::size_t>(n))) {
    ::unlink(options_.linkPath.c_str());
  }
}

void PtyTransport::start(RtuSlave& slave) {
  thread_ = std::thread([this, &slave] { run(slave); });
}

void PtyTransport::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &wake, 1);
    thread_.join();
  }
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
  removeLink();
}

void PtyTransport::run(RtuSlave& slave) {
  std::array<std::uint8_t, 512> chunk{};
  Clock::time_point lastByte{};
  while (!stopping_) {
    std::array<pollfd, 2> fds{{{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}}};
    timespec gap{};
    if (slave.midFrame()) gap = ToTimespec(lastByte + FrameGap(options_.baud) - Clock::now());
    if (::ppoll(fds.data(), fds.size(), slave.midFrame() ? &gap : nullptr, nullptr) < 0 &&
        errno != EINTR) {
      break;
    }
    if (stopping_) break;
    bool hungUp = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(master_, chunk.data(), chunk.size());
      if (n > 0) {
        lastByte = Clock::now();
        slave.receive({chunk.data(), static_cast<std::size_t>(n)}, lastByte);
        continue;
      }
      hungUp = hungUp || (n < 0 && errno == EIO);
    }
    if (hungUp && !sleepUntil(Clock::now() + kReopenPoll)) break;
    const Clock::time_point now = Clock::now();
    if (slave.midFrame() && now >= lastByte + FrameGap(options_.baud)) slave.lineIdle(now);
  }
}

bool PtyTransport::sleepUntil(Clock::time_point deadline) {
  while (!stopping_) {
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return true;
    pollfd wake{wakeRead_, POLLIN, 0};
    const timespec timeout = ToTimespec(left);
    ::ppoll(&wake, 1, &timeout, nullptr);
  }
  return false;
}

Clock::duration PtyTransport::wireTime(std::size_t bytes) const {
  return options_.pacing ? CharacterTime(options_.baud) * static_cast<std::int64_t>(bytes)
                         : Clock::duration::zero();
}

void PtyTransport::send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) {
  if (!sleepUntil(earliest)) return;
  if (!options_.pacing) {
    writeAll(bytes.data(), bytes.size());
    return;
  }
  SendPaced(
      bytes, options_.baud, [this](const std::uint8_t* data, std::size_t n) { writeAll(data, n); },
      [this](Clock::time_point deadline) { return sleepUntil(deadline); });
}

void PtyTransport::writeAll(const std::uint8_t* data, std::size_t n) {
  while (n > 0 && !stopping_) {
    const ssize_t written = ::write(master_, data, n);
    if (written > 0) {
      data += written;
      n -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return;  // nobody holds the device side: the answer is lost
    std::array<pollfd, 2> fds{{{master_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}}};
    const timespec stall = ToTimespec(kWriteStall);
    if (::ppoll(fds.data(), fds.size(), &stall, nullptr) <= 0 || !(fds[0].revents & POLLOUT))
      return;
  }
}

}  // namespace kvn::sim
