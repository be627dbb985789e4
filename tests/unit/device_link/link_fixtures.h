// The links as the engine has them after its open, against a loopback device server.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "link/serial_port.h"
#include "link/telnet_com_port.h"
#include "tests/unit/device_link/com_port_server.h"
#include "tests/unit/device_link/loopback_server.h"

namespace kvn {

// An rtutcp:// link at 19200 baud.
class TcpLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port_->open("rtutcp://127.0.0.1:" + std::to_string(server_.port())).ok());
    ASSERT_TRUE(server_.accept());
    port_->setLine(19200);
    port_->setReadTimeout(2000);
  }
  LoopbackServer server_;
  std::unique_ptr<SerialPort> port_ = MakeSerialPort();
};

// An rfc2217:// link at 19200 baud, whose server has agreed to everything.
class Rfc2217Link : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server also offers echo, which the link must refuse.
    server_.answerOpening(Join({kAgreed, {telnet::kIac, telnet::kWill, 1}, LineAcknowledged(19200)}));
    const PortOpenResult opened = port_->open(server_.link());
    ASSERT_TRUE(opened.ok()) << opened.detail;
    server_.opening();
    EXPECT_EQ(server_.receive(3), (Bytes{telnet::kIac, telnet::kDont, 1}));
    port_->saveLineSettings();
    port_->setLine(19200);
    port_->setReadTimeout(2000);
  }
  ComPortServer server_;
  std::unique_ptr<SerialPort> port_ = MakeSerialPort();
};

}  // namespace kvn
