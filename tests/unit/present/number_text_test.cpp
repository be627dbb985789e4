#include "present/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/under_locale.h"

namespace kvn {
namespace {

TEST(NumberText, IntegersReadAsTheStandardConversionReadsThem) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"", 0},          {"abc", 0},      {"  42", 42},   {"\t-17x", -17},
      {"+5", 5},        {"- 5", 0},      {"12.9", 12},   {"70000", 70000},
      {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimalInteger(c.text), c.value) << c.text;
}

TEST(NumberText, RealsTakeDotOrCommaAndStopAtTheFirstOtherCharacter) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"", 0.0},         {"abc", 0.0},     {"12.34", 12.34},  {"12,34", 12.34},
      {" -2.5", -2.5},   {"+.5", 0.5},     {"7.", 7.0},       {".", 0.0},
      {"1e3", 1000.0},   {"1e", 1.0},      {"1e+", 1.0},      {"2.5E-1x", 0.25},
      {"inf", 0.0},      {"nan", 0.0},     {"12.3.4", 12.3},  {"1e999", DBL_MAX},
      {"-1e999", -DBL_MAX}, {"1e-999", 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseDecimalReal(c.text), c.value) << c.text;
}

// Beyond the double range in either direction without an exponent, or with one that makes up for
// the digits.
TEST(NumberText, RealsOutOfRangeGoToTheNearestEnd) {
  const std::string zeros(400, '0');
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0." + zeros + "1", 0.0},
      {"-0," + zeros + "1", 0.0},
      {"1" + zeros, DBL_MAX},
      {"-1" + zeros, -DBL_MAX},
      {"0." + zeros + "1e500", 1e99},
      {"1" + zeros + "e-500", 1e-100},
      {"1e-99999999999999999999", 0.0},
      {"1e99999999999999999999", DBL_MAX},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseDecimalReal(c.text), c.value) << c.text;
}

TEST(NumberText, FixedFormatRoundsAsPrintf) {
  EXPECT_EQ(FormatFixed(12.003, 3), "12.003");
  EXPECT_EQ(FormatFixed(50.0, 2), "50.00");
  EXPECT_EQ(FormatFixed(0.125, 2), "0.12");  // the binary value lies exactly on the half: even
  EXPECT_EQ(FormatFixed(2.675, 2), "2.67");  // just below the half in binary
  EXPECT_EQ(FormatFixed(-9999.990234375, 2), "-9999.99");
  EXPECT_EQ(FormatFixed(12.34f, 1), "12.3");
  EXPECT_EQ(FormatFixed(7.6, 0), "8");
}

// The C library's numeric locale must not reach any of these.
using NumberTextUnderLocale = test::UnderLocale;

TEST_P(NumberTextUnderLocale, TheProcessLocaleChangesNothing) {
  EXPECT_EQ(FormatFixed(12.003, 3), "12.003");
  EXPECT_EQ(FormatFixed(-0.5, 1), "-0.5");
  EXPECT_DOUBLE_EQ(ParseDecimalReal("12.34"), 12.34);
  EXPECT_DOUBLE_EQ(ParseDecimalReal("12,34"), 12.34);
  EXPECT_DOUBLE_EQ(ParseDecimalReal("-1.5e2"), -150.0);
  EXPECT_EQ(ParseDecimalInteger("-1234"), -1234);
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberTextUnderLocale, testing::ValuesIn(test::kDesktopLocales),
                         test::LocaleTestName);

}  // namespace
}  // namespace kvn
