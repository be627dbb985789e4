// Reads an Intel HEX file into the 64 KiB flash image: data records (00) with 16-bit addresses and
// one end-of-file record (01). Records that cannot move or change the image are taken as well, as
// standard tools write them: extended segment (02) and extended linear (04) addresses with a zero
// base, and the start addresses (03, 05). Nothing else is accepted.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace kvn {

using FlashImage = std::array<std::uint8_t, 65536>;
// Which image bytes the file's data records wrote.
using HexCoverage = std::bitset<65536>;

// Why a file was rejected.
enum class HexFault {
  None,
  CannotOpen,
  NoEndRecord,        // the file ended without :00000001FF
  LineTooLong,        // more characters than the longest record has
  NoColon,            // a line that does not start with ':'
  BadDigits,          // a pair that is not two hexadecimal digits, or a record cut short
  BadChecksum,
  PastImageEnd,       // data beyond address 0xFFFF
  BadEndRecord,       // type 01 other than :00000001FF
  BadAddressRecord,   // type 02..05 with a wrong length or a non-zero record address
  NonZeroBase,        // an extended address that would move the data out of 0x0000..0xFFFF
  UnsupportedType,
};

struct HexReadResult {
  HexFault fault = HexFault::None;
  int line = 0;        // 1-based line of the record at fault; 0 when no line is
  unsigned value = 0;  // the extended base (NonZeroBase) or the record type (UnsupportedType)
  bool accepted() const { return fault == HexFault::None; }
};

// Accepted: flashImage holds the file's data over a background of 0xFF, and written (when given)
// marks every byte a data record set. Rejected: the image is of no use. Shows nothing itself.
HexReadResult ParseHexFile(const std::string& path, FlashImage& flashImage, HexCoverage* written = nullptr);

}  // namespace kvn
