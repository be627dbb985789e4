// A simulator on its pseudo-terminal with a client on the other end.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "line_client.h"
#include "sim/simulator.h"

namespace kvn::sim::test {

inline constexpr std::uint8_t kAddress = 0x70;

class SimOverPty : public ::testing::Test {
 protected:
  static SimOptions Defaults() {
    SimOptions options;
    options.rebootSilence = milliseconds(100);  // the full two seconds are waited once, on purpose
    return options;
  }

  void start(const SimOptions& options = Defaults()) {
    sim = std::make_unique<Simulator>(options);
    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    client = std::make_unique<LineClient>(sim->devicePath());
    ASSERT_TRUE(client->isOpen());
  }

  // The data bytes of a read answer, after checking its frame.
  Bytes readRegisters(std::uint16_t first, std::uint16_t count, std::uint8_t address = kAddress) {
    const Bytes answer = client->exchange(ReadRequest(address, first, count), 5U + 2U * count);
    EXPECT_EQ(answer.size(), 5U + 2U * count);
    if (answer.size() != 5U + 2U * count) return {};
    EXPECT_EQ(answer[0], address);
    EXPECT_EQ(answer[1], 0x03);
    EXPECT_EQ(answer[2], 2 * count);
    EXPECT_TRUE(HasGoodCrc(answer));
    return Bytes(answer.begin() + 3, answer.end() - 2);
  }

  // Sends a write and checks the echo: address, 0x10, first register, count, CRC.
  void writeRegisters(std::uint16_t first, const Bytes& data, std::uint8_t address = kAddress) {
    const Bytes request = WriteRequest(address, first, data);
    const Bytes answer = client->exchange(request, 8);
    ASSERT_EQ(answer.size(), 8U);
    EXPECT_TRUE(std::equal(answer.begin(), answer.begin() + 6, request.begin()));
    EXPECT_TRUE(HasGoodCrc(answer));
  }

  void writeRegister(std::uint16_t reg, std::uint16_t value) {
    writeRegisters(reg, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
  }

  // The exception code of a refused request (0 when the answer is not an exception frame).
  std::uint8_t exceptionFor(const Bytes& request) {
    const Bytes answer = client->exchange(request, 5);
    if (answer.size() != 5 || !HasGoodCrc(answer) || answer[0] != request[0] ||
        answer[1] != (request[1] | 0x80)) {
      return 0;
    }
    return answer[2];
  }

  std::vector<std::uint8_t> status() { return readRegisters(0x0000, 58); }

  std::unique_ptr<Simulator> sim;
  std::unique_ptr<LineClient> client;
};

}  // namespace kvn::sim::test
