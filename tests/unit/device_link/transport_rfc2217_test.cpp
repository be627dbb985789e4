// The COM port control link against a scripted device server on the loopback: the server checks
// the bytes the link sends and answers with the bytes a test gives it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>

#include "link/serial_port.h"
#include "link/telnet_com_port.h"
#include "link/transport_rfc2217.h"
#include "tests/unit/device_link/com_port_server.h"
#include "tests/unit/device_link/link_fixtures.h"

namespace kvn {
namespace {

using namespace telnet;
using std::chrono::milliseconds;

constexpr int kTimedOut = static_cast<int>(std::errc::timed_out);

TEST(Rfc2217Open, AsksForTheComPortOptionAndSetsTheLineTo19200EightNoneOne) {
  ComPortServer server;
  server.answerOpening(Join({kAgreed, LineAcknowledged(19200)}));
  auto port = MakeSerialPort();
  const PortOpenResult opened = port->open(server.link());
  EXPECT_TRUE(opened.ok()) << opened.detail;
  EXPECT_EQ(server.opening(), Join({OpeningRequests(), LineSettingRequests(19200)}));
}

TEST(Rfc2217Open, FailsWithItsOwnReasonWhenTheServerDoesNotControlItsPort) {
  const struct {
    const char* what;
    Bytes answer;
    PortOpenError error;
    int systemError;
  } cases[] = {
      {"the option refused", {kIac, kDont, kComPortOption}, PortOpenError::ComPortRefused, 0},
      {"the baud rate unacknowledged",
       Join({kAgreed, Reply(kSetDataSize, {8}), Reply(kSetParity, {1}), Reply(kSetStopSize, {1})}),
       PortOpenError::LineNotSet, kTimedOut},
      {"another baud rate", Join({kAgreed, LineAcknowledged(9600)}), PortOpenError::LineNotSet, 0},
      {"no telnet at all (a raw TCP server)", {}, PortOpenError::LineNotSet, kTimedOut},
  };
  for (const auto& c : cases) {
    ComPortServer server;
    server.answerOpening(c.answer);
    auto port = MakeSerialPort();
    const auto start = std::chrono::steady_clock::now();
    const PortOpenResult opened = port->open(server.link());
    const auto took = std::chrono::steady_clock::now() - start;
    server.opening();
    EXPECT_EQ(opened.error, c.error) << c.what;
    EXPECT_EQ(opened.systemError, c.systemError) << c.what;
    EXPECT_EQ(opened.device, server.link()) << c.what;
    EXPECT_FALSE(opened.detail.empty()) << c.what;
    // A refusal or a wrong value is known at once; only silence waits for the time limit.
    if (c.systemError == kTimedOut) {
      EXPECT_GE(took, kComPortAnswerTimeLimit) << c.what;
    } else {
      EXPECT_LT(took, kComPortAnswerTimeLimit) << c.what;
    }
  }
}

TEST(Rfc2217Open, AServerThatHangsUpDuringTheOpeningIsAFailedOpen) {
  ComPortServer server;
  server.answerOpening({kIac, kDo, kComPortOption});
  std::thread hangUp([&] {
    server.opening();
    server.hangUp();
  });
  auto port = MakeSerialPort();
  const PortOpenResult opened = port->open(server.link());
  hangUp.join();
  EXPECT_EQ(opened.error, PortOpenError::LineNotSet);
  EXPECT_EQ(opened.systemError, static_cast<int>(std::errc::connection_reset));
}

TEST_F(Rfc2217Link, ARequestWith0xFfGoesOutDoubledAfterAPurgeAndTheAnswerComesBackIntactAroundCommands) {
  server_.send({0xEE, 0xEE, 0xFF, 0xFF});  // the late answer to an earlier request
  std::this_thread::sleep_for(milliseconds(100));  // lets it arrive before the purge
  port_->purgeInput();
  const Bytes request = {0x70, 0x10, 0x00, 0xFF, 0x00, 0x01, 0x02, 0xFF, 0xFF, 0x12, 0xFF};
  port_->write(request.data(), request.size());
  const Bytes purge = PurgeReceivedRequest();
  EXPECT_EQ(server_.receive(purge.size()), purge);
  EXPECT_EQ(server_.receive(request.size() + 4), EscapeIac(request.data(), request.size()));

  // A status answer full of 0xFF, with the purge's acknowledgement and a line state notification
  // in its middle, and an IAC split from its partner at the end of a segment.
  const Bytes answer = {0x70, 0x03, 0x08, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xA1, 0xFF};
  std::thread sender([&] {
    server_.send({0x70, 0x03});
    server_.send(Reply(kPurgeData, {1}));
    server_.send({0x08, 0xFF, 0xFF, 0xFF});
    std::this_thread::sleep_for(milliseconds(20));
    server_.send({0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    server_.send({kIac, kSb, kComPortOption, 106, 0x60, kIac, kSe});
    server_.send({0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xA1, 0xFF});
    server_.send({0xFF});
  });
  Bytes got(answer.size());
  got.resize(port_->read(got.data(), got.size()));
  sender.join();
  EXPECT_EQ(got, answer);
}

TEST_F(Rfc2217Link, ANewBaudRateIsSetAndAcknowledgedBeforeTheLinkGoesOn) {
  std::thread server([&] {
    EXPECT_EQ(server_.receive(LineSettingRequests(9600).size()), LineSettingRequests(9600));
    server_.send(LineAcknowledged(9600));
  });
  port_->setLine(9600);
  server.join();
  server_.send({0x70, 0xFF, 0xFF});
  Bytes got(2);
  EXPECT_EQ(port_->read(got.data(), got.size()), 2u);
  EXPECT_EQ(got, (Bytes{0x70, 0xFF}));
}

TEST_F(Rfc2217Link, AnUnacknowledgedBaudRateDropsTheLink) {
  port_->setLine(9600);  // the server never acknowledges it
  Bytes got(5);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_->read(got.data(), got.size()), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
}

TEST_F(Rfc2217Link, AConnectionTheServerClosedEndsTheReadAtOnce) {
  server_.hangUp();
  const Bytes request = {0x70, 0x03};
  port_->purgeInput();
  port_->write(request.data(), request.size());
  Bytes got(5);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_->read(got.data(), got.size()), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
}

}  // namespace
}  // namespace kvn
