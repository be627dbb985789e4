#include "present/edit_fields.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

TEST(EditFields, DecimalFieldsAreLimitedAndShownAsStored) {
  const struct {
    const char* text;
    IntegerLimits limits;
    std::int64_t value;
    const char* shown;
  } cases[] = {
      {"0", {1, 254}, 1, "1"},           {"300", {1, 254}, 254, "254"},
      {"abc", {1, 12}, 1, "1"},          {" 7x", {0, 99}, 7, "7"},
      {"-3", {0, 255}, 0, "0"},          {"256", {0, 255}, 255, "255"},
      {"99999999999999999999", {0, 255}, 255, "255"},
      {"-99999999999999999999", {1, 6}, 1, "1"},
  };
  for (const auto& c : cases) {
    const CommittedInteger committed = CommitDecimal(c.text, c.limits);
    EXPECT_EQ(committed.value, c.value) << c.text;
    EXPECT_EQ(committed.text, c.shown) << c.text;
  }
}

TEST(EditFields, Low16KeepsTheLowBitsOfAnyValue) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {{"70000", 4464}, {"65535", 65535}, {"65536", 0}, {"-1", 65535}, {"x", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CommitDecimalLow16(c.text).value, c.value) << c.text;
    EXPECT_EQ(CommitDecimalLow16(c.text).text, std::to_string(c.value)) << c.text;
  }
}

TEST(EditFields, HexWordsStopAtTheFirstOtherCharacterAndAreLowered) {
  const struct {
    const char* text;
    std::int64_t value;
    const char* shown;
  } cases[] = {
      {"FFFF", 0xFFC0, "FFC0"}, {"FFC1", 0xFFC0, "FFC0"}, {"FFC0", 0xFFC0, "FFC0"},
      {"12G4", 0x12, "0012"},   {"", 0, "0000"},          {"ffbf", 0xFFBF, "FFBF"},
      {"123456", 0x3456, "3456"},
  };
  for (const auto& c : cases) {
    const CommittedInteger committed = CommitHexWord(c.text, 0xFFC0);
    EXPECT_EQ(committed.value, c.value) << c.text;
    EXPECT_EQ(committed.text, c.shown) << c.text;
  }
}

TEST(EditFields, FloatsAreLimitedToTheNearestFloatOfTheLimit) {
  const struct {
    const char* text;
    double value;
    const char* shown;
  } cases[] = {
      {"12345", 9999.990234375, "9999.99"}, {"-20000", -9999.990234375, "-9999.99"},
      {"abc", 0.0, "0.00"},                 {"4", 4.0, "4.00"},
      {"1e999", 9999.990234375, "9999.99"}, {"12,5", 12.5, "12.50"},
      {"0.1", static_cast<double>(0.1F), "0.10"},
  };
  for (const auto& c : cases) {
    const CommittedReal committed = CommitFloat(c.text, 9999.99F, 2);
    EXPECT_EQ(committed.value, c.value) << c.text;
    EXPECT_EQ(committed.text, c.shown) << c.text;
  }
}

TEST(EditFields, StateButtonTexts) {
  EXPECT_STREQ(StateButtonText(0), "0");
  EXPECT_STREQ(StateButtonText(1), "1");
  EXPECT_STREQ(StateButtonText(2), "X");
}

}  // namespace
}  // namespace kvn
