// A serial port in memory: it keeps every frame written and answers from a script, so the engine's
// exchanges can be checked byte for byte without a line.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "link/serial_port.h"

namespace kvn::test {

using Bytes = std::vector<std::uint8_t>;

// Shared through shared_ptr between the test and the port, so the test can inspect and steer the
// line while the engine owns the port; each field is read and written under mutex, and changed is
// notified on every write and at the start of every read.
struct FakeLine {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Bytes> written;                // every request, in order
  // One entry per read call, holding the value last given to setReadTimeout, or 0 if none was
  // given yet.
  std::vector<int> timeouts;                 // the read time-out in force at each read
  std::function<Bytes(const Bytes&)> answer;  // the device: request -> answer (empty: silence)
  bool openFails = false;
  PortOpenError openError = PortOpenError::Missing;
  bool gateReads = false;  // reads block until release()
  // True only while a read is inside its wait below, so a test can see that the engine is blocked
  // on a read before it calls release().
  bool readWaiting = false;
  int opens = 0, saves = 0, restores = 0, closes = 0, purges = 0;
  std::vector<int> bauds;

  std::size_t writtenCount() {
    std::lock_guard lock(mutex);
    return written.size();
  }
  void release() {
    std::lock_guard lock(mutex);
    gateReads = false;
    changed.notify_all();
  }
};

class FakePort : public SerialPort {
 public:
  explicit FakePort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}

  // Counts every attempt; when openFails is set the result carries openError with fixed device and
  // detail texts, otherwise the default result is returned.
  PortOpenResult open(const std::string&) override {
    std::lock_guard lock(line_->mutex);
    ++line_->opens;
    PortOpenResult result;
    if (line_->openFails) {
      result.error = line_->openError;
      result.device = "/dev/null";
      result.detail = "test";
    }
    return result;
  }
  void saveLineSettings() override { locked([&] { ++line_->saves; }); }
  void setLine(int baud) override { locked([&] { line_->bauds.push_back(baud); }); }
  void restoreLineSettings() override { locked([&] { ++line_->restores; }); }
  // Only recorded; reads never wait for it and return at once with whatever is pending, possibly
  // nothing.
  void setReadTimeout(int ms) override { timeout_ = ms; }
  void purgeInput() override {
    locked([&] { ++line_->purges; });
    // Drops answer bytes not yet read.
    pending_.clear();
  }
  // The answer function is copied under the lock but called after it is released; its reply is
  // queued for the following reads, and an empty reply queues nothing, so the next read returns 0.
  void write(const std::uint8_t* data, std::size_t n) override {
    Bytes request(data, data + n);
    std::function<Bytes(const Bytes&)> device;
    {
      std::lock_guard lock(line_->mutex);
      line_->written.push_back(request);
      device = line_->answer;
      line_->changed.notify_all();
    }
    if (device) {
      const Bytes reply = device(request);
      pending_.insert(pending_.end(), reply.begin(), reply.end());
    }
  }
  std::size_t read(std::uint8_t* data, std::size_t n) override {
    std::unique_lock lock(line_->mutex);
    line_->timeouts.push_back(timeout_);
    line_->readWaiting = true;
    line_->changed.notify_all();
    line_->changed.wait(lock, [&] { return !line_->gateReads; });
    line_->readWaiting = false;
    // For example, with 7 bytes pending and n = 5 this returns 5 and leaves 2 for the next read.
    const std::size_t count = std::min(n, pending_.size());
    std::copy_n(pending_.begin(), count, data);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
  }
  void close() override { locked([&] { ++line_->closes; }); }

 private:
  template <typename F>
  void locked(F f) {
    std::lock_guard lock(line_->mutex);
    f();
  }
  std::shared_ptr<FakeLine> line_;
  // Belongs to this port, not to the line: the answer bytes that write queues and that read and
  // purgeInput consume.
  std::deque<std::uint8_t> pending_;
  int timeout_ = 0;
};

}  // namespace kvn::test
