// The MODBUS RTU slave side of the simulator: cuts request frames out of the byte stream,
// hands them to the device, builds the answers, spoils them as the fault plan says, and logs
// every request.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "sim/device.h"
#include "sim/faults.h"
#include "sim/request_log.h"

namespace kvn::sim {

// Where the slave's answers go.
class AnswerLine {
 public:
  virtual ~AnswerLine() = default;
  // How long the line takes to carry n bytes; zero when it is not paced.
  virtual Clock::duration wireTime(std::size_t bytes) const = 0;
  // Puts the bytes on the line, not before `earliest`.
  virtual void send(std::span<const std::uint8_t> bytes, Clock::time_point earliest) = 0;
};

struct SlaveOptions {
  std::chrono::milliseconds lateDelay{1200};  // longer than the master's time-out
  std::uint32_t seed = 1;
};

class RtuSlave {
 public:
  RtuSlave(Device& device, FaultPlan& faults, RequestLog& log, AnswerLine& line,
           const SlaveOptions& options = {});

  // Bytes that arrived at `now`. Complete frames are served at once.
  void receive(std::span<const std::uint8_t> bytes, Clock::time_point now);
  // The line has been quiet for a frame gap: a frame of unknown length ends here, and bytes
  // that cannot grow into a frame any more are dropped.
  void lineIdle(Clock::time_point now);
  // True while bytes wait for the rest of their frame (or for the gap that ends them).
  bool midFrame() const { return !buffer_.empty(); }

 private:
  enum class Scan { Frame, NeedMore, NoFrame };

  void consume(bool lineIsIdle, Clock::time_point now);
  Scan scan(std::size_t* length) const;
  bool isOtherFunctionFrame() const;
  void drop(std::size_t n);
  void serve(std::span<const std::uint8_t> frame, Clock::time_point now);
  struct Answer {
    std::vector<std::uint8_t> bytes;  // empty: the line stays quiet
    Clock::time_point earliest;
  };

  Answer answer(std::span<const std::uint8_t> frame, const RegisterRange* range,
                Clock::time_point now, LoggedRequest& entry);
  DeviceReply deviceReply(std::span<const std::uint8_t> frame, const RegisterRange* range,
                          Clock::time_point now);
  void spoil(FaultKind kind, std::span<const std::uint8_t> request, std::vector<std::uint8_t>& reply,
             Clock::time_point& earliest);

  Device& device_;
  FaultPlan& faults_;
  RequestLog& log_;
  AnswerLine& line_;
  const std::chrono::milliseconds lateDelay_;
  std::mt19937 random_;
  std::vector<std::uint8_t> buffer_;
  Clock::time_point frameStart_{};  // when the first waiting byte arrived
  Clock::time_point lastArrival_{};
};

}  // namespace kvn::sim
