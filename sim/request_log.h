// Every request frame the simulator took off the line (with a correct CRC), and what became of
// it. A request is logged once the device has acted on it, just before its answer goes out, so a
// master that has the answer finds the request logged. Tests wait on it instead of polling.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/faults.h"

namespace kvn::sim {

enum class Outcome : std::uint8_t {
  Answered,      // a normal answer
  Exception,     // the device refused the request with an exception answer
  Faulted,       // an injected fault spoiled or replaced the answer (see fault)
  NoAnswer,      // the device does not answer this request (reboot)
  Restarting,    // ignored: the device was restarting
  OtherAddress,  // for another slave or a broadcast: ignored
};

struct LoggedRequest {
  std::chrono::steady_clock::time_point time;  // when the frame's first bytes arrived
  std::uint8_t address = 0;
  std::uint8_t function = 0;
  std::uint16_t firstRegister = 0;
  std::uint16_t count = 0;
  std::string_view command;  // the register map's name, or "unknown"
  std::vector<std::uint8_t> data;  // the register bytes a write carried, as on the wire
  Outcome outcome = Outcome::Answered;
  std::uint8_t exceptionCode = 0;  // the code sent for Exception (and for an injected exception)
  std::optional<FaultKind> fault;
};

class RequestLog {
 public:
  // Keeps the latest `capacity` entries; size() counts all.
  explicit RequestLog(std::size_t capacity = 100'000);

  void add(const LoggedRequest& entry);
  // Requests logged since the start.
  std::size_t size() const;
  // The entries kept, oldest first.
  std::vector<LoggedRequest> entries() const;
  // True once size() has reached n; false when the time-out passed first.
  bool waitForSize(std::size_t n, std::chrono::milliseconds timeout) const;
  // True once `done` holds for the kept entries; checked at every new entry.
  bool waitUntil(const std::function<bool(const std::vector<LoggedRequest>&)>& done,
                 std::chrono::milliseconds timeout) const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::deque<LoggedRequest> entries_;
  std::size_t total_ = 0;
};

}  // namespace kvn::sim
