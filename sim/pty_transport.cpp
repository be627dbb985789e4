/*
 * Serves the simulated controller through a pseudo-terminal whose master side this object holds.
 * open() creates and unlocks it, records the device path, makes it raw and non-blocking, opens the
 * wake channel and then the optional link; start() runs the line thread, which feeds arriving
 * bytes to the slave and calls lineIdle once the frame gap has passed. stop() wakes and joins that
 * thread, closes the master and removes the link, and is safe to repeat because the destructor
 * calls it again. Answers go out through send() on the caller's thread.
 */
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

// errno is read when this is called, so it must be called straight after the failing call.
std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

PtyTransport::PtyTransport(LineOptions options) : options_(std::move(options)) {}

PtyTransport::~PtyTransport() { stop(); }

bool PtyTransport::open(std::string* error) {
  // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    *error = SystemError("cannot open a pseudo-terminal");
    return false;
  }
  // ptsname_r fails rather than truncating when the path does not fit the 128 bytes, and that
  // counts as an unlock failure.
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
  // The link is made last, once the device path is known. On failure master_ stays open and is
  // closed by stop().
  return wake_.open(error) && makeLink(error);
}

// With no link requested there is nothing to do and open() goes on.
bool PtyTransport::makeLink(std::string* error) {
  if (options_.linkPath.empty()) return true;
  struct stat existing {};
  // lstat, not stat, so a dangling link left by an earlier run whose device is gone is still seen
  // as a link.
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

// The link is removed only when it still points at this run's device, so a link that another run
// has since replaced is left alone. linked_ is cleared first, so a second stop() does nothing
// here.
void PtyTransport::removeLink() {
  if (!linked_) return;
  linked_ = false;
  std::array<char, PATH_MAX> target{};
  // One byte is held back and the returned length is used, because readlink does not terminate the
  // text.
  const ssize_t n = ::readlink(options_.linkPath.c_str(), target.data(), target.size() - 1);
  if (n > 0 && devicePath_ == std::string(target.data(), static_cast<std::size_t>(n))) {
    ::unlink(options_.linkPath.c_str());
  }
}

void PtyTransport::start(RtuSlave& slave) {
  // The slave is captured by reference and must outlive the thread, that is, until stop() has
  // joined it.
  thread_ = std::thread([this, &slave] { run(slave); });
}

void PtyTransport::stop() {
  // The wake comes before the join; without it a ppoll with no time-out could block the join
  // forever.
  if (thread_.joinable()) {
    wake_.wake();
    thread_.join();
  }
  // Closed only after the join, so the line thread never reads a closed or reused descriptor.
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
  removeLink();
}

void PtyTransport::run(RtuSlave& slave) {
  std::array<std::uint8_t, 512> chunk{};
  Clock::time_point lastByte{};
  while (!wake_.stopping()) {
    std::array<pollfd, 2> fds{{{master_, POLLIN, 0}, {wake_.fd(), POLLIN, 0}}};
    timespec gap{};
    // A time-out is used only while a frame is incomplete: the time left until the gap after the
    // last byte ends. Otherwise ppoll waits for bytes or the wake.
    if (slave.midFrame()) gap = ToTimespec(lastByte + FrameGap(options_.baud) - Clock::now());
    // An interrupted wait loops again; any other ppoll error ends the line thread.
    if (::ppoll(fds.data(), fds.size(), slave.midFrame() ? &gap : nullptr, nullptr) < 0 &&
        errno != EINTR) {
      break;
    }
    if (wake_.stopping()) break;
    // While nobody holds the device side, the master reports a hang-up, or a read fails with EIO,
    // and both are treated alike.
    bool hungUp = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(master_, chunk.data(), chunk.size());
      if (n > 0) {
        lastByte = Clock::now();
        slave.receive({chunk.data(), static_cast<std::size_t>(n)}, lastByte);
        // After data the loop polls again at once, so a frame arriving in several chunks is
        // gathered before any idle check.
        continue;
      }
      hungUp = hungUp || (n < 0 && errno == EIO);
    }
    // POLLHUP stays set until the device is reopened, so the thread sleeps between polls instead
    // of spinning. A false result from sleepUntil ends the thread.
    if (hungUp && !wake_.sleepUntil(Clock::now() + kReopenPoll)) break;
    const Clock::time_point now = Clock::now();
    // Reached after a time-out or a hang-up. The frame is closed only when the gap has really
    // passed since the last byte.
    if (slave.midFrame() && now >= lastByte + FrameGap(options_.baud)) slave.lineIdle(now);
  }
}

Clock::duration PtyTransport::wireTime(std::size_t bytes) const {
  return WireTime(options_, bytes);
}

void PtyTransport::send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) {
  // The write function and master descriptor are handed to wake_, which does the sending, timed
  // with the earliest time and the line options.
  wake_.send(bytes, earliest, options_, master_, ::write);
}

}  // namespace kvn::sim
