// What the pseudo-terminal and the TCP line share around their line thread: the pipe stop()
// writes to so that every wait ends at once, sleeping until a time, and putting an answer out at
// line speed without waiting long for a master that reads nothing.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "sim/device.h"

namespace kvn::sim {

struct LineOptions;

class LineWake {
 public:
  // write(2) or a send(2) with its flags: puts bytes out on a non-blocking descriptor.
  using PutBytes = ssize_t (*)(int fd, const void* data, std::size_t n);

  LineWake() = default;
  ~LineWake();
  LineWake(const LineWake&) = delete;
  LineWake& operator=(const LineWake&) = delete;

  // Creates the pipe; false with the reason in *error.
  bool open(std::string* error);
  // From stop(): every wait of the line thread ends, and stays ended.
  void wake();
  bool stopping() const { return stopping_; }
  // The descriptor a poll of the line thread watches beside its own.
  int fd() const { return read_; }

  // Sleeps until `deadline`; false when wake() came first.
  bool sleepUntil(Clock::time_point deadline);
  // The answer after `earliest`: at once, or byte by byte at the line's speed when paced. Nothing
  // goes out when `fd` is closed (-1).
  void send(std::span<const std::uint8_t> bytes, Clock::time_point earliest,
            const LineOptions& options, int fd, PutBytes put);
  // When the last bytes of the latest answers were put out (taken just before that write, so never
  // after the master could have had them), oldest first.
  std::vector<Clock::time_point> answerEnds() const;

 private:
  void noteEnd(Clock::time_point at);
  void writeAll(int fd, const std::uint8_t* data, std::size_t n, PutBytes put);

  int read_ = -1;
  int write_ = -1;
  std::atomic<bool> stopping_{false};
  mutable std::mutex endsMutex_;
  std::deque<Clock::time_point> ends_;
};

// How long `bytes` characters take on the simulated line; nothing without pacing.
Clock::duration WireTime(const LineOptions& options, std::size_t bytes);

}  // namespace kvn::sim
