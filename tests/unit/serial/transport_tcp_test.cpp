// The TCP link against a plain listening socket on the loopback that plays the device server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <numeric>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "link/serial_port.h"
#include "tests/unit/serial/line_speed.h"

namespace kvn {
namespace {

using Bytes = std::vector<std::uint8_t>;

class DeviceServer {
 public:
  // Binding port 0 on the loopback lets the kernel choose the port, so no fixed port has to be
  // free.
  DeviceServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~DeviceServer() {
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
  }
  std::string link() const { return "rtutcp://127.0.0.1:" + std::to_string(port_); }
  // Each send leaves in a segment of its own, as from a device server that forwards every byte.
  bool accept() {
    // The port's open connects first, and the connection waits in the listen backlog until this
    // accept takes it.
    client_ = ::accept(listener_, nullptr, nullptr);
    const int on = 1;
    ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return client_ >= 0;
  }
  void send(const Bytes& bytes) { ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
  Bytes receive(std::size_t n) {
    Bytes bytes(n);
    std::size_t got = 0;
    // Loops because recv may return fewer bytes than asked; it stops early on end of stream or
    // error and returns what came.
    while (got < n) {
      const ssize_t count = ::recv(client_, bytes.data() + got, n - got, 0);
      if (count <= 0) break;
      got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
};

class TcpLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opening before accept works because the connect completes against the backlog.
    ASSERT_TRUE(port_->open(server_.link()).ok());
    ASSERT_TRUE(server_.accept());
    port_->setLine(19200);
    port_->setReadTimeout(2000);
  }
  DeviceServer server_;
  std::unique_ptr<SerialPort> port_ = MakeSerialPort();
};

TEST_F(TcpLink, StaleBytesAreDiscardedAndTheAnswerIsReadToItsLengthAcrossSegments) {
  server_.send({0xEE, 0xEE, 0xEE});  // the late answer to an earlier request
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets it arrive before the purge
  port_->purgeInput();
  const Bytes request = {0x70, 0x03, 0x00, 0x00, 0x00, 0x3A, 0x00, 0x00};
  port_->write(request.data(), request.size());
  // The request arrives unchanged and in full.
  EXPECT_EQ(server_.receive(request.size()), request);
  std::thread answer([this] {
    server_.send({1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server_.send({4, 5});
  });
  Bytes got(5);
  // The read gathers the 3-byte and 2-byte segments, sent 20 ms apart, into the five it was asked
  // for.
  EXPECT_EQ(port_->read(got.data(), got.size()), 5u);
  answer.join();
  EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(TcpLink, AnAnswerForwardedAByteAtATimeIsReadWithAFewWakeUps) {
  Bytes answer(121);
  // 121 bytes at 19200 baud take about 63 ms. With each byte in a segment of its own, a reader
  // woken per segment would sleep about 121 times.
  std::iota(answer.begin(), answer.end(), 0);
  std::thread sender([&] { SendAtLineSpeed(answer, 19200, [&](std::uint8_t byte) { server_.send({byte}); }); });
  Bytes got(answer.size());
  const long sleeps = SleepsOf([&] { got.resize(port_->read(got.data(), got.size())); });
  sender.join();
  EXPECT_EQ(got, answer);
  EXPECT_LE(sleeps, kFewWakeUps);
}

TEST_F(TcpLink, ASilentPeerGivesWhatArrivedWithinTheTimeOut) {
  // With a 50 ms time-out, a read of five returns the two bytes that came.
  port_->setReadTimeout(50);
  server_.send({1, 2});
  Bytes got(5);
  EXPECT_EQ(port_->read(got.data(), got.size()), 2u);
}

TEST(TcpLinkOpen, ResolvesTheNameOfAComPortToItsLink) {
  DeviceServer server;
  ::setenv("KVN_COM9", server.link().c_str(), 1);
  auto port = MakeSerialPort();
  const PortOpenResult opened = port->open("COM9");
  ::unsetenv("KVN_COM9");
  EXPECT_TRUE(opened.ok()) << opened.detail;
  EXPECT_EQ(opened.name, "COM9");
  EXPECT_EQ(opened.device, server.link());
  // The connection made by open is waiting in the backlog to be accepted.
  EXPECT_TRUE(server.accept());
}

}  // namespace
}  // namespace kvn
