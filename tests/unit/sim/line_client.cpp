/*
 * Gives the simulator tests a master on the line and the frames it sends. LineClient opens the
 * terminal device raw at 19200 baud and trades bytes with it: exchange discards any pending input,
 * writes the whole request, then collects up to the expected length within a deadline. The free
 * functions build read (function 3) and write-multiple (function 0x10) frames with a big-endian
 * header and a CRC appended low byte first, check that CRC, and decode big-endian integers and
 * floats from answers.
 */
#include "line_client.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "link/frames.h"

namespace kvn::sim::test {

LineClient::LineClient(const std::string& path) {
  // On failure fd_ stays negative and the constructor returns without configuring the line. Tests
  // check isOpen before use.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return;
  termios line{};
  ::tcgetattr(fd_, &line);
  ::cfmakeraw(&line);
  ::cfsetspeed(&line, B19200);
  ::tcsetattr(fd_, TCSANOW, &line);
}

LineClient::~LineClient() {
  if (fd_ >= 0) ::close(fd_);
}

// Repeats partial writes until the whole frame is out, and stops silently on an error or a
// zero-byte write.
void LineClient::send(const Bytes& frame) {
  std::size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n = ::write(fd_, frame.data() + done, frame.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Returns up to n bytes, fewer on timeout and none on silence. An empty poll goes back to the
// deadline check. Each read asks only for what is still wanted, so bytes beyond n are left unread.
Bytes LineClient::receive(std::size_t n, milliseconds timeout) {
  Bytes got;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (got.size() < n) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd in{fd_, POLLIN, 0};
    // The extra millisecond keeps a remainder truncated to 0 from turning into a zero-timeout busy
    // loop.
    if (::poll(&in, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    std::uint8_t chunk[512];
    const ssize_t r = ::read(fd_, chunk, std::min(sizeof chunk, n - got.size()));
    if (r <= 0) break;
    got.insert(got.end(), chunk, chunk + r);
  }
  return got;
}

// Flushing pending input first keeps stale bytes from an earlier exchange from being taken as this
// answer.
Bytes LineClient::exchange(const Bytes& request, std::size_t expected, milliseconds timeout) {
  ::tcflush(fd_, TCIFLUSH);
  send(request);
  return receive(expected, timeout);
}

// The CRC covers every byte so far and is appended low byte first.
void AppendCrc(Bytes& frame) {
  const std::uint16_t crc = kvn::Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool HasGoodCrc(const Bytes& frame) {
  // A frame shorter than four bytes cannot hold an address, a function and a CRC.
  if (frame.size() < 4) return false;
  const std::uint16_t crc = kvn::Crc16(frame.data(), frame.size() - 2);
  return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

Bytes ReadRequest(std::uint8_t address, std::uint16_t first, std::uint16_t count) {
  Bytes frame{address,
              0x03,
              static_cast<std::uint8_t>(first >> 8),
              static_cast<std::uint8_t>(first),
              static_cast<std::uint8_t>(count >> 8),
              static_cast<std::uint8_t>(count)};
  AppendCrc(frame);
  return frame;
}

Bytes WriteRequest(std::uint8_t address, std::uint16_t first, const Bytes& data) {
  const std::size_t count = data.size() / 2;
  Bytes frame{address,
              0x10,
              static_cast<std::uint8_t>(first >> 8),
              static_cast<std::uint8_t>(first),
              static_cast<std::uint8_t>(count >> 8),
              static_cast<std::uint8_t>(count),
              static_cast<std::uint8_t>(data.size())};
  frame.resize(frame.size() + data.size());
  // The data goes after the seven header bytes: address, function, first, count and byte count.
  std::copy(data.begin(), data.end(), frame.end() - static_cast<std::ptrdiff_t>(data.size()));
  AppendCrc(frame);
  return frame;
}

Bytes WriteRegister(std::uint8_t address, std::uint16_t reg, std::uint16_t value) {
  return WriteRequest(address, reg,
                      {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

// at() throws on a short answer, so the test fails instead of reading past the buffer.
std::uint16_t U16At(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

std::uint32_t U32At(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{U16At(bytes, at)} << 16 | U16At(bytes, at + 2);
}

// The big-endian word is reinterpreted as a float, so 0x41200000 gives 10.0.
float F32At(const Bytes& bytes, std::size_t at) { return std::bit_cast<float>(U32At(bytes, at)); }

}  // namespace kvn::sim::test
