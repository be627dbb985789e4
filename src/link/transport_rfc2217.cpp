#include "link/transport_rfc2217.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "link/frame_read.h"
#include "link/line_timing.h"
#include "link/tcp_connection.h"
#include "link/telnet_com_port.h"

namespace kvn {
namespace {

using Clock = LineClock;
using std::chrono::milliseconds;

constexpr int kOpeningBaud = 19200;

class Rfc2217Port final : public SerialPort {
 public:
  ~Rfc2217Port() override { close(); }

  // Connects, asks for the COM port option and sets the line to 19200 8N1: a server that refuses
  // the option or leaves the line settings unacknowledged fails the open.
  PortOpenResult open(const std::string& name) override {
    close();
    PortOpenResult result;
    result.name = name;
    result.device = ResolvePortName(name);
    connection_.connect(result);
    if (!result.ok()) return result;
    TelnetBytes opening = OpeningRequests();
    const TelnetBytes line = LineSettingRequests(kOpeningBaud);
    opening.insert(opening.end(), line.begin(), line.end());
    const NegotiationEnd end = negotiate(opening, kOpeningBaud);
    if (end != NegotiationEnd::LineSet) {
      result.error = end == NegotiationEnd::OptionRefused ? PortOpenError::ComPortRefused : PortOpenError::LineNotSet;
      result.systemError = SystemErrorOf(end);
      result.detail = DetailOf(end);
      connection_.close();
      return result;
    }
    baud_ = kOpeningBaud;
    return result;
  }

  // The link sets the server's line each time it opens it; nothing of the server's own settings
  // is kept to restore.
  void saveLineSettings() override {}
  void restoreLineSettings() override {}

  // A server that does not take the new baud rate is as good as gone: the link drops it and the
  // engine sees the missing answers.
  void setLine(int baud) override {
    const int wanted = baud == 9600 ? 9600 : 19200;
    if (wanted == baud_ || !connection_.up()) return;
    baud_ = wanted;
    if (negotiate(LineSettingRequests(wanted), wanted) != NegotiationEnd::LineSet) connection_.drop();
  }

  void setReadTimeout(int ms) override { readTimeout_ = milliseconds(std::max(ms, 0)); }

  // The server drops what its line has received, and what is already on its way in is read and
  // thrown away here, as a local port purges its input. The server's acknowledgement comes later,
  // often in the middle of the answer, where the read takes it out.
  void purgeInput() override {
    const TelnetBytes purge = PurgeReceivedRequest();
    connection_.send(purge.data(), purge.size(), Clock::now() + WriteTimeFor(purge.size()));
    std::array<std::uint8_t, 256> stale{};
    Line line{*this};
    while (line.take(stale.data(), stale.size()) >= 0 && connection_.waitReadable(Clock::now())) {
    }
  }

  // The frame, its 0xFF bytes doubled, goes to the socket in one call. The wire time is that of
  // the frame itself: the server undoubles it before its line sends it.
  void write(const std::uint8_t* data, std::size_t n) override {
    const auto start = Clock::now();
    const TelnetBytes wire = EscapeIac(data, n);
    if (!connection_.send(wire.data(), wire.size(), start + WriteTimeFor(wire.size()))) return;
    sentBy_ = std::max(Clock::now(), start + WireTime(n, baud_));
  }

  // As on the raw TCP link, with the telnet commands taken out of what arrives: the read sleeps
  // through the rest's wire time after the first bytes, and the time-out counts from the frame's
  // last byte.
  std::size_t read(std::uint8_t* data, std::size_t n) override {
    const auto deadline = std::max(Clock::now(), sentBy_) + readTimeout_;
    Line line{*this};
    const FrameRead got = ReadFrame(line, data, n, deadline, baud_);
    lastByteAt_ = got.lastByteAt;
    return got.received;
  }

  void close() override {
    connection_.close();
    receiver_ = TelnetReceiver();
    baud_ = kOpeningBaud;
  }

  Clock::time_point sentAt() const override { return sentBy_; }
  Clock::time_point lastByteAt() const override { return lastByteAt_; }

 private:
  enum class NegotiationEnd { LineSet, OptionRefused, LineRefused, NoAnswer, Dropped };

  static std::string DetailOf(NegotiationEnd end) {
    switch (end) {
      case NegotiationEnd::OptionRefused: return "the device server refuses the COM port option";
      case NegotiationEnd::LineRefused: return "the device server set other line settings than asked";
      case NegotiationEnd::NoAnswer: return "the device server did not acknowledge the line settings";
      case NegotiationEnd::Dropped: return "the device server closed the connection";
      case NegotiationEnd::LineSet: break;
    }
    return {};
  }

  static int SystemErrorOf(NegotiationEnd end) {
    if (end == NegotiationEnd::NoAnswer) return static_cast<int>(std::errc::timed_out);
    if (end == NegotiationEnd::Dropped) return static_cast<int>(std::errc::connection_reset);
    return 0;
  }

  // Sends the requests and reads until the server has agreed to the COM port option and
  // acknowledged the line settings for baud, or the time limit passes.
  NegotiationEnd negotiate(const TelnetBytes& requests, int baud) {
    receiver_.forgetReplies();
    const auto deadline = Clock::now() + kComPortAnswerTimeLimit;
    if (!connection_.send(requests.data(), requests.size(), deadline)) return NegotiationEnd::Dropped;
    std::array<std::uint8_t, 256> received{};
    Line line{*this};
    for (;;) {
      if (receiver_.comPortAnswer() == TelnetReceiver::Answer::Refused) return NegotiationEnd::OptionRefused;
      const LineSettingsAnswer answer = LineSettingsAnswerOf(receiver_, baud);
      if (answer == LineSettingsAnswer::Different) return NegotiationEnd::LineRefused;
      if (answer == LineSettingsAnswer::Set && receiver_.comPortAnswer() == TelnetReceiver::Answer::Agreed)
        return NegotiationEnd::LineSet;
      if (!connection_.waitReadable(deadline)) return NegotiationEnd::NoAnswer;
      if (line.take(received.data(), received.size()) < 0) return NegotiationEnd::Dropped;
    }
  }

  // The connection as ReadFrame sees it: only data bytes count as taken.
  struct Line {
    Rfc2217Port& port;
    bool waitReadable(Clock::time_point deadline) const { return port.connection_.waitReadable(deadline); }
    long take(std::uint8_t* data, std::size_t n) const {
      const long count = port.connection_.take(data, n);
      if (count <= 0) return count;
      const std::size_t decoded = port.receiver_.decode(data, static_cast<std::size_t>(count));
      const TelnetBytes owed = port.receiver_.takeOwedAnswers();
      if (!owed.empty()) port.connection_.send(owed.data(), owed.size(), Clock::now() + WriteTimeFor(owed.size()));
      return static_cast<long>(decoded);
    }
    void sleepUntil(Clock::time_point until) const { port.connection_.sleepUntil(until); }
    Clock::time_point now() const { return Clock::now(); }
  };

  TcpConnection connection_;
  TelnetReceiver receiver_;
  milliseconds readTimeout_{0};
  int baud_ = kOpeningBaud;  // the baud rate the server has acknowledged
  Clock::time_point sentBy_{};  // when the last frame written has left the device server's line
  Clock::time_point lastByteAt_{};  // when the last read's last byte came
};

}  // namespace

std::unique_ptr<SerialPort> MakeRfc2217Port() { return std::make_unique<Rfc2217Port>(); }

}  // namespace kvn
