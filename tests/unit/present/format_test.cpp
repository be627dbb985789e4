/*
 * Checks that Sprintf prints as printf does in the "C" locale, whatever the process locale is.
 * CPrintf makes the reference text by switching only the calling thread to "C" and then restoring
 * it. The parameterised tests run under each locale in test::kDesktopLocales. They first show that
 * such a locale changes plain snprintf, then compare Sprintf with CPrintf over float formats,
 * mixed conversions and star arguments.
 */
#include "present/format.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

#include "tests/support/under_locale.h"

namespace kvn {
namespace {

// What printf prints in the "C" locale, whatever the process locale is: the thread alone switches.
std::string CPrintf(const char* format, ...) {
#ifdef _WIN32
  // setlocale alone would switch the whole process, so per-thread locale is enabled first and the
  // previous name is kept for restoring.
  _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
#else
  const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  const locale_t previous = uselocale(c);
#endif
  // Output longer than 2047 characters would be cut by vsnprintf.
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
#ifdef _WIN32
  std::setlocale(LC_ALL, previous.c_str());
  _configthreadlocale(_DISABLE_PER_THREAD_LOCALE);
#else
  // The previous locale must be current again before c is freed.
  uselocale(previous);
  freelocale(c);
#endif
  return text;
}

using SprintfUnderLocale = test::UnderLocale;

TEST_P(SprintfUnderLocale, TheLocaleWouldChangeTheCLibrarysOutput) {
  // Shows that the locales below are the ones that break a plain printf.
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  // Every locale other than "C" is expected to print a comma, so each one listed really breaks
  // plain printf.
  EXPECT_STREQ(text, std::string(GetParam()) == "C" ? "0.5" : "0,5");
}

TEST_P(SprintfUnderLocale, FloatingConversionsPrintAsInTheCLocale) {
  const char* formats[] = {
      "%.2f",  "%.3f",    "%.0f",  "%f",   "%8.3f", "%-9.2f|", "%+08.2f", "% .1f", "%012.4f",
      "%e",    "%.3E",    "%10.3e", "%#.0e", "%g",  "%G",      "%.10g",   "%#g",   "%.0g",
      "%#.0f", "%F",      "%a",    "%.2A",  "%-+12a|",
  };
  // Negative zero, values near rounding halves, infinities and NaN make the sign, the rounding and
  // the special spellings match too.
  const double values[] = {
      0.0,     -0.0,   12.003, 49.996, 0.125,    2.675,    -1234.5678,
      1e-5,    0.0001, 123456.0, 1e20, 1.5e300,  -9999.990234375,
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::nan(""),
  };
  for (const char* format : formats) {
    for (const double value : values) {
      EXPECT_EQ(Sprintf(format, value), CPrintf(format, value)) << format << " " << value;
    }
  }
}

TEST_P(SprintfUnderLocale, MixedConversionsAndStarArguments) {
  EXPECT_EQ(Sprintf("%2d  Выход %d (mV) %.0f %5u 0x%04X", 7, 1, 23.6, 4660u, 4660u),
            " 7  Выход 1 (mV) 24  4660 0x1234");
  const long big = -1234567890L;
  const std::size_t size = 452;
  const long double precise = 1.0L / 3;
  // A negative star precision (-1 for %.*g) counts as none, and %hhu prints 300 as 44, its value
  // modulo 256.
  EXPECT_EQ(Sprintf("%s|%ld|%zu|%lld|%c|%%|%*.*f|%-*d|%.*g|%Lf|%hhu|%lx", "text", big, size, -5LL, 'x',
                    10, 3, 3.14159, 6, 42, -1, 0.5, precise, 300u, 255UL),
            CPrintf("%s|%ld|%zu|%lld|%c|%%|%*.*f|%-*d|%.*g|%Lf|%hhu|%lx", "text", big, size, -5LL, 'x',
                    10, 3, 3.14159, 6, 42, -1, 0.5, precise, 300u, 255UL));
}

// A conversion's text is formatted in a small buffer first; longer ones must come out whole, also
// right at the buffer's edge.
TEST(Sprintf, LongConversionsComeOutWhole) {
  // %*d with width n must give n − 1 spaces and the 7.
  for (const std::size_t length : {std::size_t{62}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{300}}) {
    const std::string text(length, 'x');
    EXPECT_EQ(Sprintf("[%s]", text.c_str()), "[" + text + "]") << length;
    EXPECT_EQ(Sprintf("%*d", static_cast<int>(length), 7), std::string(length - 1, ' ') + "7") << length;
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, SprintfUnderLocale, testing::ValuesIn(test::kDesktopLocales),
                         test::LocaleTestName);

}  // namespace
}  // namespace kvn
