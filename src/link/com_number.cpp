/*
 * Extracts n from a port name of the form "COMn" and returns 0 for any other name.
 */
#include "link/com_number.h"

#include <charconv>

namespace kvn::port_names {

int ComNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "COM";
  constexpr std::size_t kMaxDigits = 6;
  if (!name.starts_with(kPrefix)) return 0;
  const std::string_view digits = name.substr(kPrefix.size());
  // A leading zero, a sign, an empty digit run or more than six digits gives 0, so "COM", "COM0"
  // and "COM01" are all refused.
  if (digits.empty() || digits.size() > kMaxDigits || digits.front() < '1' || digits.front() > '9') return 0;
  int number = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, number);
  // Trailing characters, as in "COM3a", also give 0.
  return error == std::errc() && stop == end ? number : 0;
}

}  // namespace kvn::port_names
