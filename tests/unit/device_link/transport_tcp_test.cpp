// The TCP link against a plain listening socket on the loopback that plays the device server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "link/serial_port.h"
#include "tests/unit/device_link/com_port_server.h"
#include "tests/unit/device_link/link_fixtures.h"

namespace kvn {
namespace {

TEST_F(TcpLink, StaleBytesAreDiscardedAndTheAnswerIsReadToItsLengthAcrossSegments) {
  server_.send({0xEE, 0xEE, 0xEE});  // the late answer to an earlier request
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets it arrive before the purge
  port_->purgeInput();
  const Bytes request = {0x70, 0x03, 0x00, 0x00, 0x00, 0x3A, 0x00, 0x00};
  port_->write(request.data(), request.size());
  EXPECT_EQ(server_.receive(request.size()), request);
  std::thread answer([this] {
    server_.send({1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server_.send({4, 5});
  });
  Bytes got(5);
  EXPECT_EQ(port_->read(got.data(), got.size()), 5u);
  answer.join();
  EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(TcpLink, ASilentPeerGivesWhatArrivedWithinTheTimeOut) {
  port_->setReadTimeout(50);
  server_.send({1, 2});
  Bytes got(5);
  EXPECT_EQ(port_->read(got.data(), got.size()), 2u);
}

// The link a COMn name leads to is chosen by the device behind it.
TEST(TcpLinkOpen, ResolvesTheNameOfAComPortToItsLink) {
  for (const bool comPortControl : {false, true}) {
    ComPortServer server;
    const std::string device = comPortControl ? server.link() : "rtutcp://127.0.0.1:" + std::to_string(server.port());
    NamePortDevice(9, device);
    if (comPortControl) server.answerOpening(Join({kAgreed, LineAcknowledged(19200)}));
    auto port = MakeSerialPort();
    const PortOpenResult opened = port->open("COM9");
    if (comPortControl) {
      EXPECT_EQ(server.opening(), Join({OpeningRequests(), LineSettingRequests(19200)}));
    } else {
      EXPECT_TRUE(server.accept());
    }
    EXPECT_TRUE(opened.ok()) << device << ": " << opened.detail;
    EXPECT_EQ(opened.name, "COM9");
    EXPECT_EQ(opened.device, device);
  }
}

}  // namespace
}  // namespace kvn
