/*
 * Holds the MODBUS RTU pieces the engine uses: a CRC-16 computed through a table built at compile
 * time, request building that appends it, and answer checks. JudgeExchange takes JudgeResponse's
 * verdict and only turns a failed one into an echo. The swap helpers reverse multi-byte fields in
 * place.
 */
#include "link/frames.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kvn {
namespace {

// The standard 256-entry table of the reflected polynomial 0xA001 (entry 1 is 0xC0C1).
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    // One shift per bit gives the CRC of byte value i, so each update below costs a single lookup.
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> wCRCTable = MakeCrcTable();
static_assert(wCRCTable[1] == 0xC0C1);

}  // namespace

std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte) {
  // From 0xFFFF with byte 0x01 the index is 0xFE and the result is 0x00FF ^ table[0xFE].
  return static_cast<std::uint16_t>((crc >> 8) ^ wCRCTable[(crc ^ byte) & 0xFF]);
}

std::uint16_t Crc16(const std::uint8_t* data, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) crc = Crc16Update(crc, data[i]);
  return crc;
}

std::size_t BuildRequest(std::uint8_t* frame, std::uint8_t deviceAddress, std::uint8_t function,
                         std::uint16_t firstRegister, std::uint16_t count) {
  frame[0] = deviceAddress;
  frame[1] = function;
  frame[2] = static_cast<std::uint8_t>(firstRegister >> 8);
  frame[3] = static_cast<std::uint8_t>(firstRegister & 0xFF);
  frame[4] = static_cast<std::uint8_t>(count >> 8);
  frame[5] = static_cast<std::uint8_t>(count & 0xFF);
  // covered counts the bytes under the CRC. For function 16 with count 2, the byte count 4 goes in
  // frame[6], covered is 11 and 13 comes back; any other function returns 8.
  std::size_t covered = 6;
  if (function == kWriteMultiple) {
    frame[6] = static_cast<std::uint8_t>((2 * count) & 0xFF);
    covered = 7 + 2 * static_cast<std::size_t>(count);
  }
  const std::uint16_t crc = Crc16(frame, covered);
  // The CRC goes out low byte first, unlike the register and count fields above.
  frame[covered] = static_cast<std::uint8_t>(crc & 0xFF);
  frame[covered + 1] = static_cast<std::uint8_t>(crc >> 8);
  return covered + 2;
}

bool CheckResponse(const std::uint8_t* frame, std::uint8_t deviceAddress, std::size_t received,
                   std::size_t expected) {
  // Below 3 there is no room for an address and a CRC, and expected - 2 would wrap.
  if (expected < 3) return false;
  if (received < expected) return false;
  if (frame[0] != deviceAddress) return false;
  if (frame[1] & 0x80) return false;
  const std::uint16_t crc = Crc16(frame, expected - 2);
  return frame[expected - 2] == (crc & 0xFF) && frame[expected - 1] == (crc >> 8);
}

namespace {

bool CrcMatches(const std::uint8_t* frame, std::size_t length) {
  const std::uint16_t crc = Crc16(frame, length - 2);
  return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

}  // namespace

AnswerVerdict JudgeResponse(const std::uint8_t* frame, std::uint8_t deviceAddress, std::uint8_t function,
                            std::size_t received, std::size_t expected) {
  constexpr std::size_t kExceptionLength = 5;
  if (received == 0) return {AnswerFault::NoAnswer, 0};
  const bool fromDevice = frame[0] == deviceAddress;
  // The exception form is tested before the length, since it is 5 bytes however long the expected
  // answer is; for function 3 it begins with the address, then 0x83.
  if (fromDevice && received >= kExceptionLength && frame[1] == (function | 0x80) &&
      CrcMatches(frame, kExceptionLength)) {
    return {AnswerFault::Exception, frame[2]};
  }
  const bool whole = received >= expected && expected >= 3;
  if (!fromDevice) {
    // From another address, only a whole answer of this function with a sound CRC is named;
    // anything else, short or not, is Garbage.
    if (whole && frame[1] == function && CrcMatches(frame, expected)) return {AnswerFault::OtherAddress, frame[0]};
    return {AnswerFault::Garbage, 0};
  }
  if (!whole) return {AnswerFault::Short, 0};
  if (!CrcMatches(frame, expected)) return {AnswerFault::BadCrc, 0};
  // Sound bytes whose function code says exception, yet not of this function: no answer to it.
  if (frame[1] & 0x80) return {AnswerFault::Garbage, 0};
  return {AnswerFault::None, 0};
}

AnswerVerdict JudgeExchange(const std::uint8_t* request, std::size_t requestLength, const std::uint8_t* frame,
                            std::uint8_t deviceAddress, std::uint8_t function, std::size_t received,
                            std::size_t expected) {
  constexpr std::size_t kShortestRequest = 8;
  const AnswerVerdict verdict = JudgeResponse(frame, deviceAddress, function, received, expected);
  if (verdict.fault == AnswerFault::None) return verdict;  // a good answer is never an echo
  const std::size_t compared = std::min(received, requestLength);
  // Only the received bytes are compared: a 13-byte write request handed back in 10 bytes still
  // compares 10.
  if (compared >= kShortestRequest && std::equal(frame, frame + compared, request)) return {AnswerFault::Echo, 0};
  return verdict;
}

void SwapWord(std::uint8_t* field) { std::swap(field[0], field[1]); }

void SwapDword(std::uint8_t* field) {
  // b0 b1 b2 b3 becomes b3 b2 b1 b0.
  std::swap(field[0], field[3]);
  std::swap(field[1], field[2]);
}

void SwapFloat(std::uint8_t* field) { SwapDword(field); }

}  // namespace kvn
