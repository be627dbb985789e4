// A pseudo-terminal pair for the serial tests: the port under test opens the slave by its path;
// the test talks through the master and inspects the slave's settings through its own descriptor.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvn {

class PtyPair {
 public:
  PtyPair() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty failed";
    slavePath_ = name;
  }
  ~PtyPair() {
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  int slave() const { return slave_; }

  void send(const std::vector<std::uint8_t>& bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What the port sent: n bytes, or fewer when they do not come within a few seconds.
  std::vector<std::uint8_t> receive(std::size_t n) const {
    std::vector<std::uint8_t> bytes(n);
    std::size_t got = 0;
    pollfd readable{master_, POLLIN, 0};
    while (got < n && ::poll(&readable, 1, kPatienceMs) > 0) {
      const ssize_t count = ::read(master_, bytes.data() + got, n - got);
      if (count <= 0) break;
      got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return bytes;
  }

  // Waits until what the master sent has reached the slave's input queue.
  bool slaveHasInput() const {
    pollfd readable{slave_, POLLIN, 0};
    return ::poll(&readable, 1, kPatienceMs) > 0;
  }

  // Closing the master hangs the slave up, as pulling a USB adapter does.
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  termios slaveSettings() const {
    termios settings{};
    EXPECT_EQ(::tcgetattr(slave_, &settings), 0);
    return settings;
  }

 private:
  static constexpr int kPatienceMs = 5000;
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace kvn
