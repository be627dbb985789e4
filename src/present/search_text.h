// The search dialog's texts: the start address edit and the address under test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvn {

// The start address edit: uppercase hexadecimal without leading zeros, "7F".
std::string StartAddressText(std::uint8_t address);
// What the edit holds when it loses the focus: the low 8 bits of its leading hexadecimal digits,
// 0 when it does not begin with one ("1FF" gives 0xFF, "0x20" gives 0).
std::uint8_t ParseStartAddress(std::string_view text);
// The address under test beside the progress bar, "0x0A".
std::string ProbeAddressText(std::uint8_t address);
// The end of a scan at which no controller answered.
inline constexpr const char* kControllerNotFoundText = "Контроллер не найден";

}  // namespace kvn
