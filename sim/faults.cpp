/*
 * Parses fault rules from text and decides, answer by answer, which fault to inject.
 * ParseFaultRule splits a KIND, an optional @COMMAND and an optional :RATE or :COUNT. FaultPlan
 * keeps its rules in a mutex-guarded list and tries them in order. It draws from its own seeded
 * generator only for rates below 1, removes a counted rule once it is used up, and counts every
 * injected kind.
 */
#include "sim/faults.h"

#include <charconv>

#include "sim/register_map.h"

namespace kvn::sim {
namespace {

// Indexed by the FaultKind value, so this order must match the enum's order.
constexpr std::array<std::string_view, kFaultKinds> kKindNames{
    "silence", "bad-crc", "other-address", "exception", "truncated", "late", "garbage", "echo"};

bool ParseRate(std::string_view text, double* rate) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *rate);
  // The whole text must parse, so "0.5x" fails, and so does any value outside 0..1.
  return error == std::errc{} && stop == end && *rate >= 0.0 && *rate <= 1.0;
}

bool ParseCount(std::string_view text, int* count) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *count);
  // Zero and negative counts are refused, so a parsed rule never starts with remaining 0. Its
  // default of -1 keeps meaning no limit.
  return error == std::errc{} && stop == end && *count > 0;
}

std::optional<FaultRule> Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}

}  // namespace

std::string_view FaultKindName(FaultKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)];
}

std::optional<FaultKind> ParseFaultKind(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) return static_cast<FaultKind>(i);
  }
  return std::nullopt;
}

std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string* error) {
  const std::size_t colon = text.find(':');
  // Without a colon, substr(0, npos) takes the whole text as the head and the tail stays empty.
  const std::string_view head = text.substr(0, colon);
  const std::string_view tail = colon == std::string_view::npos ? "" : text.substr(colon + 1);
  const std::size_t at = head.find('@');
  const std::string_view kindName = head.substr(0, at);
  FaultRule rule;
  const auto kind = ParseFaultKind(kindName);
  if (!kind) return Fail(error, "unknown fault kind \"" + std::string(kindName) + "\"");
  rule.kind = *kind;
  // With @, the text after the colon is a count; without it, a rate. So "late@any:3" spoils the
  // next three waited-for requests and "late:0.3" spoils about 30 percent. "late@X" with no colon
  // keeps remaining at -1.
  if (at != std::string_view::npos) {
    rule.command = std::string(head.substr(at + 1));
    if (rule.command != kAnyCommand && !IsCommandName(rule.command)) {
      return Fail(error, "unknown command \"" + rule.command + "\"");
    }
    if (colon != std::string_view::npos && !ParseCount(tail, &rule.remaining)) {
      return Fail(error, "count must be a whole number above 0: \"" + std::string(tail) + "\"");
    }
  } else if (colon != std::string_view::npos && !ParseRate(tail, &rule.rate)) {
    return Fail(error, "rate must be a number from 0 to 1: \"" + std::string(tail) + "\"");
  }
  return rule;
}

FaultPlan::FaultPlan(std::uint32_t seed) : random_(seed) {}

void FaultPlan::add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back(std::move(rule));
}

void FaultPlan::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<FaultKind> FaultPlan::decide(std::string_view command, bool masterWaits) {
  std::lock_guard lock(mutex_);
  for (auto rule = rules_.begin(); rule != rules_.end(); ++rule) {
    // An "any" rule matches only requests the master waits for. A rule that names a command
    // matches that command whether or not the master waits.
    const bool matches = rule->command == kAnyCommand ? masterWaits : rule->command == command;
    if (!matches) continue;
    // A draw only for real rates, so that certain rules leave the random sequence alone.
    if (rule->rate < 1.0 &&
        std::uniform_real_distribution<double>(0.0, 1.0)(random_) >= rule->rate) {
      // A rule that loses the draw falls through to the next rule; its count is not used.
      continue;
    }
    // The kind is copied before the erase ends the rule's lifetime, and the function returns
    // without touching the iterator again.
    const FaultKind kind = rule->kind;
    if (rule->remaining > 0 && --rule->remaining == 0) rules_.erase(rule);
    ++counts_[static_cast<std::size_t>(kind)];
    return kind;
  }
  return std::nullopt;
}

std::uint64_t FaultPlan::injected(FaultKind kind) const {
  std::lock_guard lock(mutex_);
  return counts_[static_cast<std::size_t>(kind)];
}

FaultCounts FaultPlan::injectedCounts() const {
  std::lock_guard lock(mutex_);
  // A copy taken under the lock, so the caller sees one consistent set of counts.
  return counts_;
}

}  // namespace kvn::sim
