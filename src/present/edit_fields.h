// What the parameter pages do with the text of an edit field when it is committed: read it
// strictly, bring it into its range or refuse it, and give back the text to show in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvn {

struct CommittedInteger {
  std::int64_t value;
  std::string text;  // the value as the field shows it afterwards
};

// Inclusive limits of an integer field.
struct IntegerLimits {
  std::int64_t min;
  std::int64_t max;
};

// The outcome of taking a typed text into a field: the text the field shows afterwards (the value
// as stored, brought into range where the field clamps), or a refusal when the text is no number
// or a value the field would have to wrap; then `text` names the allowed range.
struct FieldOutcome {
  bool accepted;
  std::string text;
};
FieldOutcome Accepted(std::string text);
FieldOutcome Refused(std::string range);

// "от 0 до 65535"
std::string RangeText(IntegerLimits limits);

// Strict readings of a typed text, surrounding spaces allowed: nothing else may follow the number.
// An optional sign and decimal digits; nothing beyond the 64-bit range.
std::optional<std::int64_t> StrictDecimal(std::string_view text);
// One to four hexadecimal digits, without a prefix.
std::optional<std::uint16_t> StrictHexWord(std::string_view text);
// An optional sign, digits with an optional "." or "," and fraction; no exponent, no "inf".
std::optional<double> StrictDecimalReal(std::string_view text);

// A typed integer that must lie within `limits`: refused outside them, never wrapped.
FieldOutcome TakeDecimalWithin(std::string_view text, IntegerLimits limits, std::int64_t& stored);
// A typed integer brought into `limits`: a number outside them is stored as the nearer end and
// shown so; a sign where `limits` allow none is refused, as is text that is no number.
FieldOutcome TakeDecimalClamped(std::string_view text, IntegerLimits limits, std::int64_t& stored);

// Text of a flat state button: "0", "1", or "X" for a state that is not defined (2).
const char* StateButtonText(int state);

}  // namespace kvn
