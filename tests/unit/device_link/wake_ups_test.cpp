// How often the links wake while an answer comes a byte at a time, as from a device server that
// forwards every byte in a segment of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <thread>

#include "link/telnet_com_port.h"
#include "tests/unit/device_link/link_fixtures.h"
#include "tests/unit/serial/line_speed.h"

namespace kvn {
namespace {

TEST_F(TcpLink, AnAnswerForwardedAByteAtATimeIsReadWithAFewWakeUps) {
  Bytes answer(121);
  std::iota(answer.begin(), answer.end(), 0);
  std::thread sender([&] { SendAtLineSpeed(answer, 19200, [&](std::uint8_t byte) { server_.send({byte}); }); });
  Bytes got(answer.size());
  const long sleeps = SleepsOf([&] { got.resize(port_->read(got.data(), got.size())); });
  sender.join();
  EXPECT_EQ(got, answer);
  EXPECT_LE(sleeps, kFewWakeUps);
}

TEST_F(Rfc2217Link, AnAnswerForwardedAByteAtATimeIsReadWithAFewWakeUps) {
  Bytes answer(121);
  std::iota(answer.begin(), answer.end(), 135);  // runs through 0xFF
  std::thread sender([&] {
    SendAtLineSpeed(answer, 19200, [&](std::uint8_t byte) { server_.send(EscapeIac(&byte, 1)); });
  });
  Bytes got(answer.size());
  const long sleeps = SleepsOf([&] { got.resize(port_->read(got.data(), got.size())); });
  sender.join();
  EXPECT_EQ(got, answer);
  EXPECT_LE(sleeps, kFewWakeUps);
}

}  // namespace
}  // namespace kvn
