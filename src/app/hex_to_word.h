// Hexadecimal text to a 16-bit value, as the command line, the pages and the search dialog read it.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvn {

// Reads the hexadecimal digits (0-9, A-F, a-f) at the start of text, most significant first; stops
// at the first other character. Each digit shifts the value left by four bits, so only the last
// four digits count. No leading digit gives 0.
std::uint16_t HexToWord(std::string_view text);

}  // namespace kvn
