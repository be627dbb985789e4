/*
 * Formats and reads the search dialog's address texts with Sprintf and HexToWord. Reading keeps
 * only the low byte of the parsed word.
 */
#include "present/search_text.h"

#include "app/hex_to_word.h"
#include "present/format.h"

namespace kvn {

std::string StartAddressText(std::uint8_t address) { return Sprintf("%X", unsigned{address}); }

std::uint8_t ParseStartAddress(std::string_view text) {
  return static_cast<std::uint8_t>(HexToWord(text) & 0xFF);
}

std::string ProbeAddressText(std::uint8_t address) { return Sprintf("0x%02X", unsigned{address}); }

}  // namespace kvn
