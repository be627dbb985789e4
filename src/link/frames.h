// MODBUS RTU frames as the master sends and judges them: functions 3 and 16, CRC-16, byte order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvn {

inline constexpr std::size_t kFrameSize = 300;  // bufferTx and bufferRx
inline constexpr std::uint8_t kReadHolding = 0x03;
inline constexpr std::uint8_t kWriteMultiple = 0x10;

// The standard MODBUS CRC-16 step: crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF].
std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte);
// CRC over n bytes, starting from 0xFFFF.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t n);

// Writes the header around the request in frame and appends the CRC.
//   function 3:  addr 03 regHi regLo cntHi cntLo crcLo crcHi                  -> 8 bytes
//   function 16: addr 10 regHi regLo cntHi cntLo bytes data[2*count] crcLo crcHi -> 9 + 2*count
// For function 16 the caller has placed the data (wire order) at offset 7 already.
std::size_t BuildRequest(std::uint8_t* frame, std::uint8_t deviceAddress, std::uint8_t function,
                         std::uint16_t firstRegister, std::uint16_t count);

// True when the first `expected` bytes of a response of `received` bytes are acceptable:
// long enough, from deviceAddress, not an exception, CRC correct over expected - 2 bytes.
bool CheckResponse(const std::uint8_t* frame, std::uint8_t deviceAddress, std::size_t received,
                   std::size_t expected);

// Why an answer failed its check, judged from the bytes that came.
enum class AnswerFault : std::uint8_t {
  None,          // the answer is good
  NoAnswer,      // not a byte came
  Exception,     // an exception answer from the controller; detail: the exception code
  OtherAddress,  // a whole, sound answer from another slave; detail: its address
  Short,         // the controller's answer, cut short
  BadCrc,        // the controller's answer, whole, with a wrong CRC
  Garbage,       // bytes that are no answer to this request
  Echo,          // the request itself handed back, as by a converter that hears its own transmission
};

struct AnswerVerdict {
  AnswerFault fault = AnswerFault::None;
  std::uint8_t detail = 0;
};

// The verdict on `received` bytes that came for a request of `function` to deviceAddress, which
// expects `expected` bytes. Agrees with CheckResponse on what is good.
AnswerVerdict JudgeResponse(const std::uint8_t* frame, std::uint8_t deviceAddress, std::uint8_t function,
                            std::size_t received, std::size_t expected);

// As JudgeResponse, knowing the request of requestLength bytes the answer is for: a failed answer
// that begins with the request is an echo of it. Only the bytes read count, so an echo may show
// only the request's start; at least 8 bytes must agree, the length of a read request, since a
// sound write answer repeats the request's first 6.
AnswerVerdict JudgeExchange(const std::uint8_t* request, std::size_t requestLength, const std::uint8_t* frame,
                            std::uint8_t deviceAddress, std::uint8_t function, std::size_t received,
                            std::size_t expected);

// Reverse a field in place; the field may start at any byte offset. The float is moved as
// bytes, never loaded as a floating-point value.
void SwapWord(std::uint8_t* field);
void SwapDword(std::uint8_t* field);
void SwapFloat(std::uint8_t* field);

}  // namespace kvn
