#include "present/edit_fields.h"

#include <algorithm>

#include "app/hex_to_word.h"
#include "present/number_text.h"

namespace kvn {

CommittedInteger CommitDecimal(std::string_view text, IntegerLimits limits) {
  const std::int64_t value = std::clamp(ParseDecimalInteger(text), limits.min, limits.max);
  return {value, std::to_string(value)};
}

CommittedInteger CommitDecimalLow16(std::string_view text) {
  // The two's complement low bits, also for negative and saturated values.
  const auto low = static_cast<std::uint16_t>(static_cast<std::uint64_t>(ParseDecimalInteger(text)));
  return {low, std::to_string(low)};
}

CommittedInteger CommitHexWord(std::string_view text, std::uint16_t max) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::uint16_t value = std::min(HexToWord(text), max);
  std::string shown(4, '0');
  for (int i = 0; i < 4; ++i) shown[3 - i] = kDigits[(value >> (4 * i)) & 0xF];
  return {value, shown};
}

CommittedReal CommitFloat(std::string_view text, float limit, int decimals) {
  const double read = ParseDecimalReal(text);
  // Limited before the narrowing, so a double beyond the float range never reaches it.
  const double limited = std::clamp(read, -static_cast<double>(limit), static_cast<double>(limit));
  const float stored = static_cast<float>(limited);
  return {stored, FormatFixed(stored, decimals)};
}

const char* StateButtonText(int state) {
  switch (state) {
    case 0: return "0";
    case 1: return "1";
    default: return "X";
  }
}

}  // namespace kvn
