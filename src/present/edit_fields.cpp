/*
 * Strict parsing of typed field text. Text is trimmed of blanks and must consist wholly of the
 * expected characters: decimal integers, hex words up to four digits, or reals with a point or
 * comma. Integers are then either refused outside their limits or clamped into them. A
 * FieldOutcome carries the accepted flag with either the text to show or the range to name.
 */
#include "present/edit_fields.h"

#include <algorithm>

#include "present/number_text.h"

namespace kvn {

FieldOutcome Accepted(std::string text) { return {true, std::move(text)}; }
FieldOutcome Refused(std::string range) { return {false, std::move(range)}; }

std::string RangeText(IntegerLimits limits) {
  return "от " + std::to_string(limits.min) + " до " + std::to_string(limits.max);
}

namespace {

// Only spaces and tabs are trimmed; an all-blank text gives an empty view, which every parser
// refuses.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> StrictDecimal(std::string_view text) {
  text = Trimmed(text);
  std::size_t digits = 0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) digits = 1;
  // Empty text and a lone sign are refused: "-" gives digits == size == 1.
  if (digits == text.size()) return std::nullopt;
  for (std::size_t i = digits; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
  }
  // More than 18 digits may not fit: such a number is beyond every field's range anyway.
  if (text.size() - digits > 18) return std::nullopt;
  return ParseDecimalInteger(text);
}

std::optional<std::uint16_t> StrictHexWord(std::string_view text) {
  text = Trimmed(text);
  // Four hex digits at most keep the value within 0xFFFF; a "0x" prefix is refused at the 'x'.
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    int digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<double> StrictDecimalReal(std::string_view text) {
  text = Trimmed(text);
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits on both sides count together, so ".5" and "5," pass while "." and "-" are refused, as
  // is any exponent.
  if (digits == 0 || i != text.size()) return std::nullopt;
  return ParseDecimalReal(text);
}

FieldOutcome TakeDecimalWithin(std::string_view text, IntegerLimits limits, std::int64_t& stored) {
  const auto value = StrictDecimal(text);
  // The same range text is returned for text that is not a number and for a number outside the
  // limits.
  if (!value || *value < limits.min || *value > limits.max) return Refused(RangeText(limits));
  stored = *value;
  return Accepted(std::to_string(*value));
}

FieldOutcome TakeDecimalClamped(std::string_view text, IntegerLimits limits, std::int64_t& stored) {
  const auto value = StrictDecimal(text);
  // A negative is refused only when the limits allow none; any other number is clamped, so "9"
  // within 1..6 stores 6.
  if (!value || (*value < 0 && limits.min >= 0)) return Refused(RangeText(limits));
  stored = std::clamp(*value, limits.min, limits.max);
  return Accepted(std::to_string(stored));
}

// 0 and 1 show as digits; any other state shows "X".
const char* StateButtonText(int state) {
  switch (state) {
    case 0:
      return "0";
    case 1:
      return "1";
    default:
      return "X";
  }
}

}  // namespace kvn
