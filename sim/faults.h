// Fault injection: which answers the simulator spoils, and how many it has spoiled of each kind.
//
// A rule is written KIND[:RATE] (each request the master waits for, with probability RATE,
// default 1) or KIND@COMMAND[:COUNT] (every request of COMMAND, or only the next COUNT of them).
// COMMAND is a name from the register map or "any" (any request the master waits for).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kvn::sim {

enum class FaultKind : std::uint8_t {
  Silence,       // no answer
  BadCrc,        // one CRC byte altered
  OtherAddress,  // the answer comes from another slave address
  Exception,     // an exception answer instead of the real one; the device does not act
  Truncated,     // the answer is cut short
  Late,          // the answer comes after the master's time-out
  Garbage,       // a few random bytes on the line before the answer
  Echo,          // the request's own bytes before the answer, as from a converter that echoes
};

inline constexpr std::size_t kFaultKinds = 8;
inline constexpr std::string_view kAnyCommand = "any";

std::string_view FaultKindName(FaultKind kind);
std::optional<FaultKind> ParseFaultKind(std::string_view name);

struct FaultRule {
  FaultKind kind = FaultKind::Silence;
  std::string command{kAnyCommand};
  double rate = 1.0;   // probability per matching request
  int remaining = -1;  // requests left to spoil; -1: no limit
};

// Parses one rule; on failure returns nothing and says why in *error.
std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string* error);

using FaultCounts = std::array<std::uint64_t, kFaultKinds>;

class FaultPlan {
 public:
  explicit FaultPlan(std::uint32_t seed = 1);

  void add(FaultRule rule);
  void clear();  // drops the rules, keeps the counts
  // The fault to inject into the answer of `command`, counted once it is chosen. Rules are tried
  // in the order they were added. `masterWaits` is false for answers the master does not read:
  // only rules that name such a command explicitly touch them.
  std::optional<FaultKind> decide(std::string_view command, bool masterWaits);
  std::uint64_t injected(FaultKind kind) const;
  FaultCounts injectedCounts() const;

 private:
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
  FaultCounts counts_{};
  std::mt19937 random_;
};

}  // namespace kvn::sim
