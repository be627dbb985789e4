#include "link/transport_tcp.h"

#include <algorithm>
#include <array>

#include "link/frame_read.h"
#include "link/line_timing.h"

namespace kvn {
namespace {

using Clock = LineClock;
using std::chrono::milliseconds;

class TcpPort final : public SerialPort {
 public:
  ~TcpPort() override { close(); }

  PortOpenResult open(const std::string& name) override {
    close();
    PortOpenResult result;
    result.name = name;
    result.device = ResolvePortName(name);
    connection_.connect(result);
    return result;
  }

  // The device server owns the line settings; the link itself has none to keep or restore.
  void saveLineSettings() override {}
  void restoreLineSettings() override {}
  // The device server still sends at the line's speed: the wire time counts as on a serial line.
  void setLine(int baud) override { baud_ = baud == 9600 ? 9600 : 19200; }

  void setReadTimeout(int ms) override { readTimeout_ = milliseconds(std::max(ms, 0)); }

  // A late answer to an earlier request may still be on its way in; it must not be taken for the
  // answer to the next one.
  void purgeInput() override {
    std::array<std::uint8_t, 256> stale{};
    while (connection_.take(stale.data(), stale.size()) > 0) {
    }
  }

  // The whole frame goes to the socket in one call, so it leaves in one segment. A connection
  // dropped or stuck sends nothing more: the engine sees the missing answer.
  void write(const std::uint8_t* data, std::size_t n) override {
    const auto start = Clock::now();
    if (!connection_.send(data, n, start + WriteTimeFor(n))) return;
    sentBy_ = std::max(Clock::now(), start + WireTime(n, baud_));
  }

  // As on a serial line: n bytes, or fewer when the time-out counted from the frame's last byte
  // passes first. A connection the far end has closed returns at once, as a pulled USB adapter
  // does; the engine reads once per command, so that cannot spin it. A device server may forward
  // each byte in a segment of its own: between the first bytes and the rest the read sleeps
  // through the rest's wire time instead of waking for every segment.
  std::size_t read(std::uint8_t* data, std::size_t n) override {
    const auto deadline = std::max(Clock::now(), sentBy_) + readTimeout_;
    Line line{connection_};
    const FrameRead got = ReadFrame(line, data, n, deadline, baud_);
    lastByteAt_ = got.lastByteAt;
    return got.received;
  }

  void close() override { connection_.close(); }

  Clock::time_point sentAt() const override { return sentBy_; }
  Clock::time_point lastByteAt() const override { return lastByteAt_; }

 private:
  // The connection as ReadFrame sees it.
  struct Line {
    TcpConnection& connection;
    bool waitReadable(Clock::time_point deadline) const { return connection.waitReadable(deadline); }
    long take(std::uint8_t* data, std::size_t n) const { return connection.take(data, n); }
    void sleepUntil(Clock::time_point until) const { connection.sleepUntil(until); }
    Clock::time_point now() const { return Clock::now(); }
  };

  TcpConnection connection_;
  milliseconds readTimeout_{0};
  int baud_ = 19200;
  Clock::time_point sentBy_{};  // when the last frame written has left the device server's line
  Clock::time_point lastByteAt_{};  // when the last read's last byte came
};

}  // namespace

std::unique_ptr<SerialPort> MakeTcpPort() { return std::make_unique<TcpPort>(); }

}  // namespace kvn
