// The simulator's serial line: a pseudo-terminal whose master side the simulator holds. One
// thread reads requests off it and writes the answers, paced at the line's speed if asked.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "sim/rtu_slave.h"

namespace kvn::sim {

struct LineOptions {
  int baud = 19200;
  bool pacing = false;   // answers wait for the request's wire time and go out at line speed
  std::string linkPath;  // a symbolic link to the device, made on open, removed on stop
};

class PtyTransport final : public AnswerLine {
 public:
  explicit PtyTransport(LineOptions options);
  ~PtyTransport() override;
  PtyTransport(const PtyTransport&) = delete;
  PtyTransport& operator=(const PtyTransport&) = delete;

  // Creates the pseudo-terminal (and the link); false with the reason in *error.
  bool open(std::string* error);
  // Runs the line thread, which feeds the slave until stop().
  void start(RtuSlave& slave);
  // Ends the thread promptly (also in the middle of a paced or late answer), closes the
  // pseudo-terminal and removes the link.
  void stop();

  const std::string& devicePath() const { return devicePath_; }
  const std::string& linkPath() const { return options_.linkPath; }

  Clock::duration wireTime(std::size_t bytes) const override;
  void send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) override;

 private:
  void run(RtuSlave& slave);
  bool makeLink(std::string* error);
  void removeLink();
  // Sleeps until `deadline`; false when stop() came first.
  bool sleepUntil(Clock::time_point deadline);
  void writeAll(const std::uint8_t* data, std::size_t n);
  Clock::duration characterTime() const;
  Clock::duration frameGap() const;

  const LineOptions options_;
  std::string devicePath_;
  int master_ = -1;
  int wakeRead_ = -1;  // written once by stop(): wakes every wait of the line thread
  int wakeWrite_ = -1;
  bool linked_ = false;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kvn::sim
