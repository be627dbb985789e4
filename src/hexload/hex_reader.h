// Reads an Intel HEX file into the 64 KiB flash image: data records (00) with 16-bit addresses and
// one end-of-file record (01). Nothing else is accepted.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kvn {

using FlashImage = std::array<std::uint8_t, 65536>;

// True when the file is accepted; flashImage then holds its data over a background of 0xFF. On
// false the image is of no use. Shows nothing itself.
bool ParseHexFile(const std::string& path, FlashImage& flashImage);

}  // namespace kvn
