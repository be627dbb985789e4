// The master's end of the simulator's line for tests: plain termios on the pseudo-terminal,
// and MODBUS frames built here, so the tests share nothing with the device but the CRC.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kvn::sim::test {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// Long enough for a loaded machine; answers normally come within a few milliseconds.
inline constexpr milliseconds kAnswerWait{3000};
// How long a test listens to be sure that no answer comes.
inline constexpr milliseconds kSilenceWait{300};

class LineClient {
 public:
  explicit LineClient(const std::string& path);
  ~LineClient();
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  void send(const Bytes& frame);
  // Up to n bytes; returns early only when the time-out passes.
  Bytes receive(std::size_t n, milliseconds timeout = kAnswerWait);
  // Discards input, sends, reads the expected number of bytes.
  Bytes exchange(const Bytes& request, std::size_t expected, milliseconds timeout = kAnswerWait);

 private:
  int fd_ = -1;
};

void AppendCrc(Bytes& frame);
bool HasGoodCrc(const Bytes& frame);
Bytes ReadRequest(std::uint8_t address, std::uint16_t first, std::uint16_t count);
// Function 16 with data.size() / 2 registers.
Bytes WriteRequest(std::uint8_t address, std::uint16_t first, const Bytes& data);
Bytes WriteRegister(std::uint8_t address, std::uint16_t reg, std::uint16_t value);

std::uint16_t U16At(const Bytes& bytes, std::size_t at);
std::uint32_t U32At(const Bytes& bytes, std::size_t at);
float F32At(const Bytes& bytes, std::size_t at);

}  // namespace kvn::sim::test
