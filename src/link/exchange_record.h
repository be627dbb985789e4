// What one exchange on the line was: the request as sent, the answer as received, how long the
// controller took and the verdict. The engine makes one record per exchange it performs, good or
// failed; front ends take them out of an ExchangeLog at their own pace.
#pragma once

#include <array>
#include <cstdint>

#include "link/frames.h"

namespace kvn {

enum class ExchangeVerdict : std::uint8_t {
  Good,
  NoAnswer,        // not a byte came within the time-out
  Short,           // the controller's answer, cut short
  Crc,             // the controller's answer, whole, with a wrong CRC
  WrongAddress,    // a sound answer from another slave; detail: its address
  Exception,       // an exception answer; detail: the exception code
  UnexpectedEcho,  // the request handed back (a converter that echoes), with or without the answer after it
  Garbage,         // bytes that are no answer to this request: noise
  Sent,            // a command that expects no answer (reboot, checksum erase): sent, nothing read
};

struct ExchangeRecord {
  std::uint64_t sequence = 0;    // 1, 2, ... in the order the engine performed them
  std::int64_t startMicros = 0;  // steady clock, when the request started to go out
  std::int64_t wallMicros = 0;   // system clock at the same moment, microseconds since 1970 (UTC)
  int command = 0;               // the command code (CMD_ReadStatus, ...)
  std::uint8_t address = 0;      // the slave address the request went to
  std::uint16_t requestLength = 0;
  std::uint16_t answerLength = 0;  // bytes received, whatever they were
  // From the end of the request (its last byte on the line) to the last byte received; -1 when
  // nothing came or nothing was expected.
  std::int64_t responseMicros = -1;
  // From startMicros to the request's last byte on the line: the answer's last byte came at
  // startMicros + sentMicros + responseMicros.
  std::int64_t sentMicros = 0;
  ExchangeVerdict verdict = ExchangeVerdict::Good;
  std::uint8_t detail = 0;
  std::array<std::uint8_t, kFrameSize> request{};
  std::array<std::uint8_t, kFrameSize> answer{};
};

// The record's verdict on a judged answer (AnswerFault::None is Good). The one mapping between the
// two: kvnctl's failure messages and the window's error counts go through it as the records do.
ExchangeVerdict VerdictFor(AnswerFault fault);

}  // namespace kvn
