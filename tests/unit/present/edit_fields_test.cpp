#include "present/edit_fields.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

// A typed text becomes a stored value only when it is a whole number: text, a trailing rest, an
// exponent, a prefix are refused, never read as 0 or as the digits before them.
TEST(EditFields, StrictReadingsRefuseWhatIsNoNumber) {
  for (const char* text : {"", "abc", " 7x", "12abc", "1e3", "0x10", "-", "--1", "1 2"}) {
    EXPECT_FALSE(StrictDecimal(text)) << text;
  }
  EXPECT_EQ(StrictDecimal(" -5 "), -5);
  EXPECT_EQ(StrictDecimal("+17"), 17);
  for (const char* text : {"", "0x900", "ZZ12", "12G4", "12345", "-1"}) {
    EXPECT_FALSE(StrictHexWord(text)) << text;
  }
  EXPECT_EQ(StrictHexWord("ffbf"), 0xFFBF);
  EXPECT_EQ(StrictHexWord(" 900 "), 0x900);
  for (const char* text : {"", "1e3", "abc", "inf", "nan", "1.2.3", ".", "12,5x"}) {
    EXPECT_FALSE(StrictDecimalReal(text)) << text;
  }
  EXPECT_EQ(StrictDecimalReal("49,95"), 49.95);
  EXPECT_EQ(StrictDecimalReal("-.5"), -0.5);
}

TEST(EditFields, WithinRefusesWhatWouldWrapAndClampedShowsTheEnd) {
  const struct {
    const char* text;
    IntegerLimits limits;
    bool clamp;
    bool accepted;
    const char* shown;  // the field's text, or the range of a refusal
  } cases[] = {
      {"70000", {0, 65535}, false, false, "от 0 до 65535"},
      {"-1", {0, 65535}, false, false, "от 0 до 65535"},
      {"65535", {0, 65535}, false, true, "65535"},
      {"0500", {0, 65535}, false, true, "500"},
      {"300", {1, 254}, true, true, "254"},
      {"0", {1, 254}, true, true, "1"},
      {"256", {0, 255}, true, true, "255"},
      {"-5", {0, 255}, true, false, "от 0 до 255"},
      {"abc", {0, 255}, true, false, "от 0 до 255"},
  };
  for (const auto& c : cases) {
    std::int64_t stored = -77;
    const FieldOutcome outcome = c.clamp ? TakeDecimalClamped(c.text, c.limits, stored)
                                         : TakeDecimalWithin(c.text, c.limits, stored);
    EXPECT_EQ(outcome.accepted, c.accepted) << c.text;
    EXPECT_EQ(outcome.text, c.shown) << c.text;
    if (!c.accepted) {
      EXPECT_EQ(stored, -77) << c.text << ": a refusal stores nothing";
    }
  }
}

TEST(EditFields, StateButtonTexts) {
  EXPECT_STREQ(StateButtonText(0), "0");
  EXPECT_STREQ(StateButtonText(1), "1");
  EXPECT_STREQ(StateButtonText(2), "X");
}

}  // namespace
}  // namespace kvn
