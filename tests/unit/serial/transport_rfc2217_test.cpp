// The COM port control link against a scripted device server on the loopback: the server checks
// the bytes the link sends and answers with the bytes a test gives it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "link/serial_port.h"
#include "link/telnet_com_port.h"
#include "link/transport_rfc2217.h"
#include "tests/unit/serial/line_speed.h"

namespace kvn {
namespace {

using namespace telnet;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// Concatenates the parts in the order given.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Reply(std::uint8_t command, Bytes value) {
  // A server's answer to a COM port command carries the command code plus kServerReply and is
  // framed the way ComPortRequest frames a request.
  Bytes reply = ComPortRequest(static_cast<std::uint8_t>(command + kServerReply), value);
  return reply;
}

Bytes LineAcknowledged(std::uint32_t baud) {
  // Echoes the baud rate as four big-endian bytes, followed by data size 8, parity 1, stop size 1
  // and control 1. Together these answer each request that LineSettingRequests sends.
  return Join({Reply(kSetBaudRate, {std::uint8_t(baud >> 24), std::uint8_t(baud >> 16), std::uint8_t(baud >> 8),
                                    std::uint8_t(baud)}),
               Reply(kSetDataSize, {8}), Reply(kSetParity, {1}), Reply(kSetStopSize, {1}), Reply(kSetControl, {1})});
}

// The server accepts the COM port option, and both accepts and offers binary mode and
// suppress-go-ahead.
const Bytes kAgreed = {kIac, kDo, kComPortOption, kIac, kDo, kBinary, kIac, kWill, kBinary,
                       kIac, kDo, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead};

class ComPortServer {
 public:
  ComPortServer() {
    // Binding port 0 on the loopback lets the kernel choose a free port, which getsockname then
    // reads back.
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
  ~ComPortServer() {
    // The opening thread is joined before the client socket is closed, so the thread never uses a
    // closed descriptor.
    if (opening_.joinable()) opening_.join();
    hangUp();
    ::close(listener_);
  }
  std::string link() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

  // In the background: accepts the link, takes its opening requests and answers them with `answer`.
  void answerOpening(Bytes answer) {
    opening_ = std::thread([this, answer] {
      client_ = ::accept(listener_, nullptr, nullptr);
      const int on = 1;
      ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      // A link that sends less than it should fails the test instead of hanging it.
      const timeval limit{5, 0};
      ::setsockopt(client_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      // Reads exactly as many bytes as the opening requests plus the 19200 line requests. A link
      // sending the right requests is therefore answered only after all of them have arrived, and
      // one sending fewer hits the 5 s receive limit.
      received_ = receive(OpeningRequests().size() + LineSettingRequests(19200).size());
      // An empty answer leaves the link to wait on silence.
      send(answer);
    });
  }
  // What the link sent first, once the opening is over.
  Bytes opening() {
    // After the join, received_ is complete and client_ is set, so the test may read or send on
    // the connection.
    opening_.join();
    return received_;
  }
  // Each send leaves in a segment of its own.
  void send(const Bytes& bytes) { ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
  Bytes receive(std::size_t n) {
    Bytes bytes(n);
    std::size_t got = 0;
    while (got < n) {
      const ssize_t count = ::recv(client_, bytes.data() + got, n - got, 0);
      if (count <= 0) break;
      got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return bytes;
  }
  // Closing the accepted connection lets the link see the server go away; the listener stays open
  // until destruction.
  void hangUp() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }

 private:
  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
  std::thread opening_;
  Bytes received_;
};

TEST(Rfc2217Open, AsksForTheComPortOptionAndSetsTheLineTo19200EightNoneOne) {
  ComPortServer server;
  server.answerOpening(Join({kAgreed, LineAcknowledged(19200)}));
  auto port = MakeSerialPort();
  const PortOpenResult opened = port->open(server.link());
  EXPECT_TRUE(opened.ok()) << opened.detail;
  // The link sent the opening requests followed by the 19200 line settings, in that order.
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
       PortOpenError::LineNotSet, ETIMEDOUT},
      {"another baud rate", Join({kAgreed, LineAcknowledged(9600)}), PortOpenError::LineNotSet, 0},
      {"no telnet at all (a raw TCP server)", {}, PortOpenError::LineNotSet, ETIMEDOUT},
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
    if (c.systemError == ETIMEDOUT) {
      EXPECT_GE(took, kComPortAnswerTimeLimit) << c.what;
    } else {
      EXPECT_LT(took, kComPortAnswerTimeLimit) << c.what;
    }
  }
}

TEST(Rfc2217Open, AServerThatHangsUpDuringTheOpeningIsAFailedOpen) {
  ComPortServer server;
  // The server agrees to the option and then closes instead of acknowledging the line, so the open
  // must fail with ECONNRESET.
  server.answerOpening({kIac, kDo, kComPortOption});
  std::thread hangUp([&] {
    // Closes only after the opening requests have been read and the answer sent.
    server.opening();
    server.hangUp();
  });
  auto port = MakeSerialPort();
  const PortOpenResult opened = port->open(server.link());
  hangUp.join();
  EXPECT_EQ(opened.error, PortOpenError::LineNotSet);
  EXPECT_EQ(opened.systemError, ECONNRESET);
}

class Rfc2217Link : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server also offers echo, which the link must refuse.
    server_.answerOpening(Join({kAgreed, {kIac, kWill, 1}, LineAcknowledged(19200)}));
    const PortOpenResult opened = port_->open(server_.link());
    ASSERT_TRUE(opened.ok()) << opened.detail;
    server_.opening();
    // After the opening, the link refuses the offered option with DONT, three bytes the server
    // reads before anything else.
    EXPECT_EQ(server_.receive(3), (Bytes{kIac, kDont, 1}));
    port_->saveLineSettings();
    port_->setLine(19200);
    port_->setReadTimeout(2000);
  }
  ComPortServer server_;
  std::unique_ptr<SerialPort> port_ = MakeSerialPort();
};

TEST_F(Rfc2217Link, ARequestWith0xFfGoesOutDoubledAfterAPurgeAndTheAnswerComesBackIntactAroundCommands) {
  server_.send({0xEE, 0xEE, 0xFF, 0xFF});  // the late answer to an earlier request
  std::this_thread::sleep_for(milliseconds(100));  // lets it arrive before the purge
  port_->purgeInput();
  // Telnet doubles each IAC, and this request holds four 0xFF bytes, so on the wire it is four
  // bytes longer; that is why the server reads request.size() + 4.
  const Bytes request = {0x70, 0x10, 0x00, 0xFF, 0x00, 0x01, 0x02, 0xFF, 0xFF, 0x12, 0xFF};
  port_->write(request.data(), request.size());
  const Bytes purge = PurgeReceivedRequest();
  // The purge request reaches the server before the escaped request.
  EXPECT_EQ(server_.receive(purge.size()), purge);
  EXPECT_EQ(server_.receive(request.size() + 4), EscapeIac(request.data(), request.size()));

  // A status answer full of 0xFF, with the purge's acknowledgement and a line state notification
  // in its middle, and an IAC split from its partner at the end of a segment.
  const Bytes answer = {0x70, 0x03, 0x08, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xA1, 0xFF};
  std::thread sender([&] {
    server_.send({0x70, 0x03});
    server_.send(Reply(kPurgeData, {1}));
    // Ends on an odd 0xFF whose partner comes 20 ms later in the next segment, so the link must
    // hold a lone IAC until it sees the next byte.
    server_.send({0x08, 0xFF, 0xFF, 0xFF});
    std::this_thread::sleep_for(milliseconds(20));
    server_.send({0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    // A notification arriving between data bytes must be consumed and kept out of the data.
    server_.send({kIac, kSb, kComPortOption, 106, 0x60, kIac, kSe});
    server_.send({0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xA1, 0xFF});
    server_.send({0xFF});
  });
  Bytes got(answer.size());
  // Reads the 13 unescaped bytes: for example, 08 FF FF FF followed by FF 00 gives 08 FF FF 00.
  got.resize(port_->read(got.data(), got.size()));
  sender.join();
  EXPECT_EQ(got, answer);
}

TEST_F(Rfc2217Link, AnAnswerForwardedAByteAtATimeIsReadWithAFewWakeUps) {
  Bytes answer(121);
  // The 121 values run from 135 to 255, so only the last byte is 0xFF.
  std::iota(answer.begin(), answer.end(), 135);  // runs through 0xFF
  std::thread sender([&] {
    // Escaping each byte alone sends the final 0xFF as two bytes in one segment.
    SendAtLineSpeed(answer, 19200, [&](std::uint8_t byte) { server_.send(EscapeIac(&byte, 1)); });
  });
  Bytes got(answer.size());
  const long sleeps = SleepsOf([&] { got.resize(port_->read(got.data(), got.size())); });
  sender.join();
  EXPECT_EQ(got, answer);
  EXPECT_LE(sleeps, kFewWakeUps);
}

TEST_F(Rfc2217Link, ANewBaudRateIsSetAndAcknowledgedBeforeTheLinkGoesOn) {
  std::thread server([&] {
    // setLine must send exactly the 9600 line requests; this thread checks them and answers with
    // the acknowledgement.
    EXPECT_EQ(server_.receive(LineSettingRequests(9600).size()), LineSettingRequests(9600));
    server_.send(LineAcknowledged(9600));
  });
  port_->setLine(9600);
  server.join();
  // Three bytes on the wire read back as two with the doubled 0xFF undone, showing the link still
  // carries data after the change.
  server_.send({0x70, 0xFF, 0xFF});
  Bytes got(2);
  EXPECT_EQ(port_->read(got.data(), got.size()), 2u);
  EXPECT_EQ(got, (Bytes{0x70, 0xFF}));
}

TEST_F(Rfc2217Link, AnUnacknowledgedBaudRateDropsTheLink) {
  port_->setLine(9600);  // the server never acknowledges it
  Bytes got(5);
  const auto start = std::chrono::steady_clock::now();
  // With the change unacknowledged, the next read returns nothing well before the 2000 ms read
  // time-out set in SetUp.
  EXPECT_EQ(port_->read(got.data(), got.size()), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
}

TEST_F(Rfc2217Link, AConnectionTheServerClosedEndsTheReadAtOnce) {
  // The server closes before the purge and the write, so neither may block, and the read must end
  // on the closed connection instead of waiting out its time-out.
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
