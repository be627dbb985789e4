// Fault rules as the command line and tests write them.
#include "sim/faults.h"

#include <gtest/gtest.h>

namespace kvn::sim {
namespace {

// The expected parse of one rule. Without "@", the number is a rate from 0 to 1 applying to "any"
// command, with remaining -1. With "@command", the number is a count of at least 1 and the rate is
// 1.0.
struct GoodRule {
  const char* text;
  FaultKind kind;
  const char* command;
  double rate;
  int remaining;
};

class ParsesRule : public ::testing::TestWithParam<GoodRule> {};

TEST_P(ParsesRule, IntoItsParts) {
  const GoodRule& expected = GetParam();
  std::string error;
  const auto rule = ParseFaultRule(expected.text, &error);
  ASSERT_TRUE(rule) << error;
  EXPECT_EQ(rule->kind, expected.kind);
  EXPECT_EQ(rule->command, expected.command);
  EXPECT_DOUBLE_EQ(rule->rate, expected.rate);
  EXPECT_EQ(rule->remaining, expected.remaining);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ParsesRule,
    ::testing::Values(GoodRule{"silence", FaultKind::Silence, "any", 1.0, -1},
                      GoodRule{"bad-crc:0.25", FaultKind::BadCrc, "any", 0.25, -1},
                      GoodRule{"other-address:0", FaultKind::OtherAddress, "any", 0.0, -1},
                      GoodRule{"late@status:3", FaultKind::Late, "status", 1.0, 3},
                      GoodRule{"garbage@flash-read", FaultKind::Garbage, "flash-read", 1.0, -1},
                      GoodRule{"truncated@any:2", FaultKind::Truncated, "any", 1.0, 2},
                      GoodRule{"exception@write-address", FaultKind::Exception, "write-address",
                               1.0, -1}));

class RefusesRule : public ::testing::TestWithParam<const char*> {};

// A refused rule must also fill in a non-empty reason.
TEST_P(RefusesRule, WithAReason) {
  std::string error;
  EXPECT_FALSE(ParseFaultRule(GetParam(), &error));
  EXPECT_FALSE(error.empty());
}

// Rates outside 0 to 1, counts of 0 or below, non-numbers, unknown kinds or commands, and a number
// placed before "@" are all refused.
INSTANTIATE_TEST_SUITE_P(Rules, RefusesRule,
                         ::testing::Values("", "noise", "silence:1.5", "silence:-0.1",
                                           "silence:half", "silence@nothing", "late@status:0",
                                           "late@status:x", "late@status:-2",
                                           "bad-crc:0.5@status"));

TEST(FaultKinds, NamesRoundTrip) {
  // Every kind from 0 to kFaultKinds − 1 must parse back from its own name.
  for (std::size_t i = 0; i < kFaultKinds; ++i) {
    const auto kind = static_cast<FaultKind>(i);
    EXPECT_EQ(ParseFaultKind(FaultKindName(kind)), kind);
  }
}

}  // namespace
}  // namespace kvn::sim
