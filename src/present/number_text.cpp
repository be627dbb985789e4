#include "present/number_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace kvn {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips white space and takes the sign; returns whether the number is negative.
bool TakeSign(std::string_view& text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  text.remove_prefix(i);
  return negative;
}

// The power of ten of the first significant digit of a number of the form digits [. digits]
// [e [sign] digits] that is not zero: 2 for "123.4", -3 for "0.00123", 1 for "0.5e2". Only its sign
// counts, so the exponent is taken as far as it matters.
std::int64_t DecimalExponent(std::string_view number) {
  const std::size_t exponentAt = std::min(number.find('e'), number.size());
  const std::string_view mantissa = number.substr(0, exponentAt);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  const std::int64_t power = first < point ? static_cast<std::int64_t>(point - first) - 1
                                           : -static_cast<std::int64_t>(first - point);
  constexpr std::int64_t kFarBeyondDoubles = 1'000'000;
  const std::int64_t exponent =
      exponentAt < number.size()
          ? std::clamp(ParseDecimalInteger(number.substr(exponentAt + 1)), -kFarBeyondDoubles,
                       kFarBeyondDoubles)
          : 0;
  return power + exponent;
}

}  // namespace

std::int64_t ParseDecimalInteger(std::string_view text) {
  const bool negative = TakeSign(text);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Accumulated towards the sign's end so that the most negative value fits.
  std::int64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) break;
    const int digit = c - '0';
    if (negative) {
      if (value < (kMin + digit) / 10) return kMin;
      value = value * 10 - digit;
    } else {
      if (value > (kMax - digit) / 10) return kMax;
      value = value * 10 + digit;
    }
  }
  return value;
}

double ParseDecimalReal(std::string_view text) {
  const bool negative = TakeSign(text);
  // The longest prefix of the form digits [sep digits] [e [sign] digits], copied with "." as the
  // separator so that the conversion never depends on the locale.
  std::string number;
  std::size_t i = 0;
  std::size_t mantissaDigits = 0;
  while (i < text.size() && IsDigit(text[i])) number += text[i++], ++mantissaDigits;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    number += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) number += text[i++], ++mantissaDigits;
  }
  if (mantissaDigits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) exponent += text[j++];
      number += exponent;
    }
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = DecimalExponent(number) < 0 ? 0.0 : std::numeric_limits<double>::max();
  }
  return negative ? -value : value;
}

std::string FormatFixed(double value, int decimals) {
  // Enough for any double in fixed notation with up to 17 decimals.
  char buffer[std::numeric_limits<double>::max_exponent10 + 40];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::fixed, std::max(decimals, 0));
  if (error != std::errc()) return {};
  return std::string(buffer, end);
}

}  // namespace kvn
