#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "link/frame_read.h"
#include "link/line_timing.h"
#include "link/posix_sleep.h"
#include "link/serial_port.h"
#include "link/serial_posix_line.h"

namespace kvn {

termios LineSettingsFor(const termios& saved, int baud) {
  termios line = saved;
  line.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  line.c_oflag &= ~OPOST;
  line.c_lflag &= ~(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  line.c_cflag |= CS8 | CREAD | CLOCAL;
  // Reads wait in poll(); with VMIN 1 a read() that returns 0 can only mean a hang-up.
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  const speed_t speed = baud == 9600 ? B9600 : B19200;
  cfsetispeed(&line, speed);
  cfsetospeed(&line, speed);
  return line;
}

namespace {

using Clock = LineClock;
using std::chrono::milliseconds;

PortOpenError ReasonOf(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return PortOpenError::Missing;
    case ENOTTY:  // tcgetattr on something that is no terminal
      return PortOpenError::NotSerial;
    case EBUSY:        // TIOCEXCL held by another program
    case EWOULDBLOCK:  // the advisory lock held by another kvn5412ds
      return PortOpenError::Busy;
    case EACCES:
    case EPERM:
      return PortOpenError::NoPermission;
    default:
      return PortOpenError::Other;
  }
}

// The names of a user and a group; the re-entrant calls, since the engine thread asks.
std::string UserName(uid_t uid) {
  passwd entry;
  passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  group entry;
  group* found = nullptr;
  char buffer[4096];
  if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->gr_name;
  return std::to_string(gid);
}

// Owner, group and permission bits of the device, so that a refusal can say who may open it.
void DescribeAccess(PortOpenResult& result) {
  struct stat status;
  if (::stat(result.device.c_str(), &status) != 0) return;
  result.mode = status.st_mode & 07777;
  result.owner = UserName(status.st_uid);
  result.group = GroupName(status.st_gid);
}

PortOpenResult Failed(PortOpenResult result, int error) {
  result.error = ReasonOf(error);
  result.systemError = error;
  result.detail = std::strerror(error);
  if (result.error == PortOpenError::NoPermission) DescribeAccess(result);
  return result;
}

enum class Readiness { Ready, TimedOut, Closed };

Readiness WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd watched{fd, events, 0};
    const int result = ::poll(&watched, 1, MillisecondsUntil(deadline));
    if (result < 0 && errno == EINTR) continue;
    if (result == 0) return Readiness::TimedOut;
    // A hung-up tty also reports itself readable; the read() that follows then ends the wait.
    if (result > 0 && (watched.revents & events) != 0) return Readiness::Ready;
    return Readiness::Closed;
  }
}

// The descriptor as ReadFrame sees it.
struct Line {
  int fd;

  bool waitReadable(Clock::time_point deadline) const {
    return fd >= 0 && WaitFor(fd, POLLIN, deadline) == Readiness::Ready;
  }

  long take(std::uint8_t* data, std::size_t n) const {
    for (;;) {
      const ssize_t count = ::read(fd, data, n);
      if (count > 0) return static_cast<long>(count);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) return 0;
      return -1;  // hung up (0 with VMIN 1) or failed
    }
  }

  void sleepUntil(Clock::time_point until) const { SleepUnlessHungUp(fd, until); }

  Clock::time_point now() const { return Clock::now(); }
};

class PosixSerialPort final : public SerialPort {
 public:
  ~PosixSerialPort() override { close(); }

  PortOpenResult open(const std::string& name) override {
    close();
    PortOpenResult result;
    result.name = name;
    result.device = ResolvePortName(name);
    if (result.device.empty()) return Failed(std::move(result), ENOENT);
    // Non-blocking, so that open does not wait for carrier; reads and writes wait in poll().
    const int fd = ::open(result.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Failed(std::move(result), errno);
    // TIOCEXCL keeps other programs out but not root; the lock also keeps out a second
    // kvn5412ds running as root. tcgetattr tells a tty from any other file.
    termios current;
    if (::flock(fd, LOCK_EX | LOCK_NB) < 0 || ::tcgetattr(fd, &current) < 0 || ::ioctl(fd, TIOCEXCL) < 0) {
      const int error = errno;
      ::close(fd);
      return Failed(std::move(result), error);
    }
    fd_ = fd;
    return result;
  }

  void saveLineSettings() override { haveSaved_ = fd_ >= 0 && ::tcgetattr(fd_, &saved_) == 0; }

  void setLine(int baud) override {
    termios from = saved_;
    if (fd_ < 0 || (!haveSaved_ && ::tcgetattr(fd_, &from) < 0)) return;
    const termios line = LineSettingsFor(from, baud);
    ::tcsetattr(fd_, TCSANOW, &line);
    baud_ = baud == 9600 ? 9600 : 19200;
  }

  void restoreLineSettings() override {
    if (fd_ >= 0 && haveSaved_) ::tcsetattr(fd_, TCSANOW, &saved_);
  }

  void setReadTimeout(int ms) override { readTimeout_ = milliseconds(std::max(ms, 0)); }

  // A flush costs far more than asking whether there is anything to flush (on a pseudo-terminal
  // it halves the exchanges a second), and before nearly every request there is nothing.
  void purgeInput() override {
    int pending = 0;
    if (fd_ >= 0 && (::ioctl(fd_, FIONREAD, &pending) < 0 || pending > 0)) ::tcflush(fd_, TCIFLUSH);
  }

  // Returns once the frame is in the driver's hands. The frame then takes its wire time to leave;
  // the next read's time-out counts from that moment, as after a write that blocks until the last
  // byte is sent. The moment is computed from the line speed instead of waiting in tcdrain, which
  // on some drivers (a pseudo-terminal among them) sleeps until the far side has read the frame.
  void write(const std::uint8_t* data, std::size_t n) override {
    const auto start = Clock::now();
    const auto deadline = start + WriteTimeFor(n);
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < n) {
      const ssize_t count = ::write(fd_, data + sent, n - sent);
      if (count > 0) {
        sent += static_cast<std::size_t>(count);
      } else if (count < 0 && errno == EINTR) {
        continue;
      } else if (count < 0 && errno == EAGAIN && WaitFor(fd_, POLLOUT, deadline) == Readiness::Ready) {
        continue;
      } else {
        return;  // hung up or stuck: the engine sees the missing answer
      }
    }
    sentBy_ = std::max(Clock::now(), start + WireTime(n, baud_));
  }

  // Returns when n bytes have arrived, when the time-out counted from the call has passed, or at
  // once when the line hangs up (the far end of a pty closed, a USB adapter pulled): nothing more
  // can arrive then. Returning early cannot spin a caller, since the engine reads once per command
  // and then waits for its next tick. Between the first bytes and the rest it sleeps through the
  // rest's wire time instead of waking for every byte; told when the answer should be complete,
  // it sleeps until then instead of waking for the first bytes.
  std::size_t read(std::uint8_t* data, std::size_t n) override {
    const auto deadline = std::max(Clock::now(), sentBy_) + readTimeout_;
    Line line{fd_};
    const FrameRead got = ReadFrame(line, data, n, deadline, baud_, std::exchange(expectedEnd_, std::nullopt));
    lastByteAt_ = got.lastByteAt;
    wholeWhenLooked_ = got.wholeWhenLooked;
    return got.received;
  }

  void expectAnswerEnd(Clock::time_point end) override { expectedEnd_ = end; }

  void close() override {
    if (fd_ < 0) return;
    // Exclusive mode belongs to the tty, not to this descriptor: left on, it would shut out
    // others for as long as anyone else keeps the device open.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    haveSaved_ = false;
  }

  Clock::time_point sentAt() const override { return sentBy_; }
  Clock::time_point lastByteAt() const override { return lastByteAt_; }
  bool lastReadWholeWhenLooked() const override { return wholeWhenLooked_; }

 private:
  int fd_ = -1;
  termios saved_{};
  bool haveSaved_ = false;
  milliseconds readTimeout_{0};
  int baud_ = 19200;
  Clock::time_point sentBy_{};  // when the last frame written has left the line
  Clock::time_point lastByteAt_{};  // when the last read's last byte came
  bool wholeWhenLooked_ = false;
  std::optional<Clock::time_point> expectedEnd_;  // for the next read
};

}  // namespace

std::unique_ptr<SerialPort> MakeSerialLinePort() { return std::make_unique<PosixSerialPort>(); }

}  // namespace kvn
