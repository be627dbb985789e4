// Writes small Intel HEX files for the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace kvn::test {

// Holds the 16-bit load address of its first byte and data of any length, which WriteHexFile
// splits into lines of up to 16 bytes.
struct HexRecord {
  std::uint16_t address;
  std::vector<std::uint8_t> data;
};

inline std::string HexLine(std::uint16_t address, std::uint8_t type, const std::vector<std::uint8_t>& data) {
  // The checksum starts from the byte count, both address bytes and the record type; the loop then
  // adds each data byte.
  std::uint8_t sum = static_cast<std::uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
  char text[16];
  std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
  std::string line = text;
  for (std::uint8_t b : data) {
    std::snprintf(text, sizeof text, "%02X", b);
    line += text;
    sum = static_cast<std::uint8_t>(sum + b);
  }
  // Negating the sum makes all bytes of the line add to zero modulo 256: the end record's sum is
  // 1, giving FF.
  std::snprintf(text, sizeof text, "%02X", static_cast<std::uint8_t>(-sum) & 0xFF);
  return line + text;
}

// Data records of at most 16 bytes each, then the end-of-file record.
inline void WriteHexFile(const std::string& path, const std::vector<HexRecord>& records) {
  std::ofstream out(path);
  for (const HexRecord& record : records) {
    // Splitting example: 700 bytes at 0x0000 give 43 full lines and a last one of 12 bytes at
    // 0x02B0.
    for (std::size_t at = 0; at < record.data.size(); at += 16) {
      const std::size_t n = std::min<std::size_t>(16, record.data.size() - at);
      out << HexLine(static_cast<std::uint16_t>(record.address + at), 0x00,
                     {record.data.begin() + static_cast<std::ptrdiff_t>(at),
                      record.data.begin() + static_cast<std::ptrdiff_t>(at + n)})
          << "\n";
    }
  }
  out << ":00000001FF\n";
}

}  // namespace kvn::test
