/*
 * Renders an exchange record's frames as hex, reads a request's six-byte header and recomputes the
 * CRC of an answer judged spoilt. Each record-based function first clamps the recorded length to
 * its buffer's size, so a length beyond the buffer reads only the bytes the buffer holds.
 */
#include "present/exchange_decode.h"

#include <algorithm>

namespace kvn {

std::string HexBytes(const std::uint8_t* data, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Two digits and one separator per byte; n of zero gives an empty string.
  text.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += ' ';
    // The high nibble, then the low one, index the digit table: 0x3F gives "3F".
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

std::string RequestHex(const ExchangeRecord& record) {
  return HexBytes(record.request.data(), std::min<std::size_t>(record.requestLength, record.request.size()));
}

std::string AnswerHex(const ExchangeRecord& record) {
  return HexBytes(record.answer.data(), std::min<std::size_t>(record.answerLength, record.answer.size()));
}

std::optional<DecodedRequest> DecodeRequest(const std::uint8_t* frame, std::size_t n) {
  constexpr std::size_t kHeader = 6;  // address, function, first register, count
  // Only the length is checked, not the function code, so any frame of six bytes or more decodes.
  if (n < kHeader) return std::nullopt;
  DecodedRequest request;
  request.address = frame[0];
  request.function = frame[1];
  // Both register fields are big-endian: bytes 00 39 give 0x0039, that is 57.
  request.firstRegister = static_cast<std::uint16_t>(frame[2] << 8 | frame[3]);
  request.count = static_cast<std::uint16_t>(frame[4] << 8 | frame[5]);
  return request;
}

std::optional<DecodedRequest> DecodeRequest(const ExchangeRecord& record) {
  return DecodeRequest(record.request.data(), std::min<std::size_t>(record.requestLength, record.request.size()));
}

std::optional<CrcMismatch> AnswerCrcMismatch(const ExchangeRecord& record) {
  const std::size_t n = std::min<std::size_t>(record.answerLength, record.answer.size());
  // At least one byte must precede the two CRC bytes.
  if (record.verdict != ExchangeVerdict::Crc || n < 3) return std::nullopt;
  const std::uint8_t* answer = record.answer.data();
  // The received CRC is read low byte first, so trailing bytes D8 8B give 0x8BD8; the expected one
  // covers every byte before those two.
  return CrcMismatch{static_cast<std::uint16_t>(answer[n - 2] | answer[n - 1] << 8), Crc16(answer, n - 2)};
}

}  // namespace kvn
