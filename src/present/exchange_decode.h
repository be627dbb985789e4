// What an exchange record says without words in any language: its frames as hex, the request
// decoded into function, first register and count, and the CRC a spoilt answer should have had.
// Shared by kvnctl's monitor and the window's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "link/exchange_record.h"

namespace kvn {

// "70 03 00 00 00 39 D8 8B": two upper-case digits a byte, one space between.
std::string HexBytes(const std::uint8_t* data, std::size_t n);
std::string RequestHex(const ExchangeRecord& record);
std::string AnswerHex(const ExchangeRecord& record);

struct DecodedRequest {
  std::uint8_t address = 0;
  std::uint8_t function = 0;
  std::uint16_t firstRegister = 0;
  std::uint16_t count = 0;  // registers
};
// The header of a read (3) or write (16) request; nothing for a frame too short to carry it.
std::optional<DecodedRequest> DecodeRequest(const std::uint8_t* frame, std::size_t n);
std::optional<DecodedRequest> DecodeRequest(const ExchangeRecord& record);

struct CrcMismatch {
  std::uint16_t received = 0;  // as it came, low byte first on the wire
  std::uint16_t expected = 0;  // over the bytes before it
};
// For an answer with the verdict Crc: the CRC it carried and the one its bytes call for.
std::optional<CrcMismatch> AnswerCrcMismatch(const ExchangeRecord& record);

}  // namespace kvn
