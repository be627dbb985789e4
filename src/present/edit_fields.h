// What the parameter pages do with the text of an edit field when it is committed: read it, bring
// it into its range and give back both the stored value and the text to show in its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvn {

struct CommittedInteger {
  std::int64_t value;
  std::string text;  // the value as the field shows it afterwards
};

struct CommittedReal {
  double value;
  std::string text;
};

// Inclusive limits of an integer field.
struct IntegerLimits {
  std::int64_t min;
  std::int64_t max;
};

// Decimal text (no digits gives 0) limited to `limits`, shown back with "%d".
CommittedInteger CommitDecimal(std::string_view text, IntegerLimits limits);

// Decimal text whose low 16 bits are kept without any limit, shown back as that unsigned value.
CommittedInteger CommitDecimalLow16(std::string_view text);

// Hexadecimal digits read as the pages read them (HexToWord), lowered to `max`, shown back with
// "%04X".
CommittedInteger CommitHexWord(std::string_view text, std::uint16_t max);

// Decimal real (no number gives 0) stored as a 32-bit float, limited to the floats nearest to
// ±`limit`, shown back with `decimals` digits after the point.
CommittedReal CommitFloat(std::string_view text, float limit, int decimals);

// Text of a flat state button: "0", "1", or "X" for a state that is not defined (2).
const char* StateButtonText(int state);

}  // namespace kvn
