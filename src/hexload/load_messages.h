// The messages of the load: why a HEX file was rejected, and which of its bytes a load leaves out.
// The load page shows them in its message boxes; kvnctl flash passes them on.
#pragma once

#include <string>
#include <vector>

#include "hexload/hex_reader.h"

namespace kvn {

inline constexpr const char* kHexRejectedText = "Формат выбранного файла неподходит для загрузки!";

// The classic sentence, and on a second line the line number and the reason.
std::string HexRejectionText(const HexReadResult& result);

// A run of image addresses, both ends included.
struct AddressRange {
  int first;
  int last;
};

// The runs of bytes the file set at or above loadableEnd, which the load never sends.
std::vector<AddressRange> IgnoredRanges(const HexCoverage& written, int loadableEnd);

int ByteCount(const std::vector<AddressRange>& ranges);

// "0xF000–0xF5FF, 0xFE00"; more than kShownRanges runs end in ", …".
inline constexpr std::size_t kShownRanges = 4;
std::string RangesText(const std::vector<AddressRange>& ranges);

// "1536 байт по адресам 0xF000–0xF5FF не загружаются: загружаются только адреса 0x0000–0x73FF."
std::string IgnoredDataText(const std::vector<AddressRange>& ranges, int loadableEnd);

// "байт" or "байта", as a Russian count takes it.
const char* RussianBytes(int count);

}  // namespace kvn
