/*
 * Reads MODBUS RTU requests from the line and answers them on behalf of the device. receive()
 * gathers bytes and consume() cuts complete frames of functions 3 and 16 by length and CRC,
 * dropping bytes where no frame can start; lineIdle() lets a frame of another function end at the
 * gap. serve() logs each frame and answers only when it is for this device and the device is
 * listening. answer() asks the fault plan, has the device act through deviceReply(), builds an
 * exception, echo or data frame, and spoil() alters it when a fault was chosen.
 */
#include "sim/rtu_slave.h"

#include <algorithm>

#include "link/frames.h"
#include "sim/big_endian.h"

namespace kvn::sim {
namespace {

// The highest bus address. A byte above it cannot start a frame, and the other-address fault wraps
// within 1..F7.
constexpr std::uint8_t kLastAddress = 0xF7;
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::size_t kReadRequestSize = 8;
constexpr std::size_t kWriteHeaderSize = 7;  // address, function, first (2), count (2), bytes
constexpr std::size_t kShortestFrame = 4;    // address, function, CRC
constexpr int kMostGarbageBytes = 4;

// CRC low byte first, then high byte.
void AppendCrc(std::vector<std::uint8_t>& frame) {
  const std::uint16_t crc = Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// The frame must hold at least the two CRC bytes; the callers check lengths of 4 or more.
bool CrcMatches(const std::uint8_t* frame, std::size_t n) {
  const std::uint16_t crc = Crc16(frame, n - 2);
  return frame[n - 2] == static_cast<std::uint8_t>(crc) &&
         frame[n - 1] == static_cast<std::uint8_t>(crc >> 8);
}

// address, function | 0x80, code, CRC
std::vector<std::uint8_t> ExceptionFrame(std::uint8_t address, std::uint8_t function,
                                         std::uint8_t code) {
  std::vector<std::uint8_t> frame{address, static_cast<std::uint8_t>(function | kExceptionBit),
                                  code};
  AppendCrc(frame);
  return frame;
}

// address, function, byte count, data, CRC
std::vector<std::uint8_t> DataFrame(std::uint8_t address, std::uint8_t function,
                                    const std::vector<std::uint8_t>& data) {
  // The byte count is the data length, e.g. 4 data bytes give a count of 4 and a 9-byte frame with
  // the CRC.
  std::vector<std::uint8_t> frame(3 + data.size());
  frame[0] = address;
  frame[1] = function;
  frame[2] = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), frame.begin() + 3);
  AppendCrc(frame);
  return frame;
}

// address, 0x10, first register (2), count (2), CRC: the request's first six bytes
std::vector<std::uint8_t> EchoFrame(std::span<const std::uint8_t> request) {
  // Needs at least six request bytes; only write requests, with at least nine, reach it.
  std::vector<std::uint8_t> frame(request.begin(), request.begin() + 6);
  AppendCrc(frame);
  return frame;
}

}  // namespace

RtuSlave::RtuSlave(Device& device, FaultPlan& faults, RequestLog& log, AnswerLine& line,
                   const SlaveOptions& options)
    : device_(device),
      faults_(faults),
      log_(log),
      line_(line),
      lateDelay_(options.lateDelay),
      random_(options.seed) {}

void RtuSlave::receive(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  // A frame's start time is taken from the first chunk that arrives into an empty buffer.
  if (buffer_.empty()) frameStart_ = now;
  lastArrival_ = now;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  consume(false, now);
}

void RtuSlave::lineIdle(Clock::time_point now) { consume(true, now); }

// Serves every complete frame at the front; drops bytes one at a time where no frame can
// start, so that a frame behind garbage is still found.
void RtuSlave::consume(bool lineIsIdle, Clock::time_point now) {
  while (!buffer_.empty()) {
    std::size_t length = 0;
    switch (scan(&length)) {
      case Scan::Frame:
        serve({buffer_.data(), length}, now);
        drop(length);
        break;
      case Scan::NoFrame: drop(1); break;
      case Scan::NeedMore:
        // Without the gap a short frame may still grow. Once the line is idle, a CRC-valid frame
        // of another function is served whole, and anything else loses its first byte.
        if (!lineIsIdle) return;
        if (isOtherFunctionFrame()) {
          serve(buffer_, now);
          drop(buffer_.size());
        } else {
          drop(1);
        }
        break;
    }
  }
}

// Function 3 requests have 8 bytes, function 16 requests 9 plus their byte count; any other
// function's frame ends only with the gap after it.
RtuSlave::Scan RtuSlave::scan(std::size_t* length) const {
  const std::size_t n = buffer_.size();
  // Any address from 0 to F7 may start a frame, including the broadcast address 0.
  if (buffer_[0] > kLastAddress) return Scan::NoFrame;
  if (n < 2) return Scan::NeedMore;
  const std::uint8_t function = buffer_[1];
  std::size_t needed = 0;
  if (function == kReadRegisters) {
    needed = kReadRequestSize;
  } else if (function == kWriteRegisters) {
    if (n < kWriteHeaderSize) return Scan::NeedMore;
    // Example: a byte count of 4 at offset 6 needs 7 + 4 + 2 = 13 bytes.
    needed = kWriteHeaderSize + buffer_[6] + 2;
  } else {
    // Function 0 and values of 0x80 and up, which are exception answers, cannot be requests. Other
    // functions have no known length and wait for the gap.
    return function == 0 || function >= kExceptionBit ? Scan::NoFrame : Scan::NeedMore;
  }
  if (n < needed) return Scan::NeedMore;
  *length = needed;
  // A bad CRC drops a single byte, so a real frame starting inside these bytes is still found.
  return CrcMatches(buffer_.data(), needed) ? Scan::Frame : Scan::NoFrame;
}

bool RtuSlave::isOtherFunctionFrame() const {
  return buffer_.size() >= kShortestFrame && buffer_[1] != kReadRegisters &&
         buffer_[1] != kWriteRegisters && CrcMatches(buffer_.data(), buffer_.size());
}

void RtuSlave::drop(std::size_t n) {
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
  // After a drop the next frame's start can only be approximated by the latest arrival.
  frameStart_ = lastArrival_;
}

void RtuSlave::serve(std::span<const std::uint8_t> frame, Clock::time_point now) {
  LoggedRequest entry;
  entry.time = frameStart_;
  entry.address = frame[0];
  entry.function = frame[1];
  const bool registers = entry.function == kReadRegisters || entry.function == kWriteRegisters;
  if (registers) {
    entry.firstRegister = GetU16(frame.data() + 2);
    entry.count = GetU16(frame.data() + 4);
  }
  // A write's byte count sits at 6; the frame has passed its check, so its data are all there.
  if (entry.function == kWriteRegisters && frame.size() > 7) {
    // For a frame cut by scan(), the size is 9 plus the byte count, so both bounds agree. The
    // minimum only matters for a frame served at the gap.
    const auto data = frame.subspan(7, std::min<std::size_t>(frame[6], frame.size() - 9));
    entry.data.assign(data.begin(), data.end());
  }
  // Only functions 3 and 16 have a register to look up; anything else is logged as unknown.
  const RegisterRange* range = registers ? FindRange(entry.function, entry.firstRegister) : nullptr;
  entry.command = range ? range->command : kUnknownCommand;
  Answer reply;
  // Broadcasts and other slaves' frames are logged but never answered or acted on.
  if (entry.address != device_.address()) {
    entry.outcome = Outcome::OtherAddress;
  } else if (!device_.listening(now)) {
    entry.outcome = Outcome::Restarting;
  } else {
    reply = answer(frame, range, now, entry);
  }
  // Logged before the answer goes out, so whoever has the answer finds the request logged.
  log_.add(entry);
  // Nothing is sent for another address, while restarting, for a silent device, or after a Silence
  // fault.
  if (!reply.bytes.empty()) line_.send(reply.bytes, reply.earliest);
}

RtuSlave::Answer RtuSlave::answer(std::span<const std::uint8_t> frame, const RegisterRange* range,
                                  Clock::time_point now, LoggedRequest& entry) {
  // A range the device never answers, and a request with no range, are never faulted.
  const bool answers = range && range->answer != AnswerUse::None;
  const auto fault =
      answers ? faults_.decide(range->command, range->answer == AnswerUse::Read) : std::nullopt;
  // The answer may not leave before the request itself could have crossed the line, counted from
  // the frame's start.
  Answer reply{{}, frameStart_ + line_.wireTime(frame.size())};
  // An injected exception replaces execution, so the device state is left as it was.
  if (fault == FaultKind::Exception) {
    // The device refuses: it does not act on the request.
    entry.exceptionCode = kDeviceFailure;
    reply.bytes = ExceptionFrame(entry.address, entry.function, kDeviceFailure);
  } else {
    const DeviceReply served = deviceReply(frame, range, now);
    if (served.silent) {
      entry.outcome = Outcome::NoAnswer;
      return reply;
    }
    entry.exceptionCode = served.exception;
    entry.outcome = served.exception ? Outcome::Exception : Outcome::Answered;
    if (served.exception) {
      reply.bytes = ExceptionFrame(entry.address, entry.function, served.exception);
    } else if (served.data.empty()) {
      reply.bytes = EchoFrame(frame);
    } else {
      reply.bytes = DataFrame(entry.address, entry.function, served.data);
    }
  }
  // Faulted replaces Answered or Exception, but the exception code stays logged.
  if (fault) {
    entry.outcome = Outcome::Faulted;
    entry.fault = fault;
    spoil(*fault, frame, reply.bytes, reply.earliest);
  }
  return reply;
}

DeviceReply RtuSlave::deviceReply(std::span<const std::uint8_t> frame, const RegisterRange* range,
                                  Clock::time_point now) {
  // Checks run in order: function, then the write's byte count against twice the register count
  // (count 2 needs 4 bytes), then the range.
  const std::uint8_t function = frame[1];
  if (function != kReadRegisters && function != kWriteRegisters)
    return {kIllegalFunction, false, {}};
  const std::uint16_t count = GetU16(frame.data() + 4);
  if (function == kWriteRegisters && frame[6] != 2U * count) return {kIllegalValue, false, {}};
  if (!range) return {kIllegalAddress, false, {}};
  const Request request{function, GetU16(frame.data() + 2), count,
                        function == kWriteRegisters ? frame.data() + kWriteHeaderSize : nullptr};
  return device_.execute(*range, request, now);
}

void RtuSlave::spoil(FaultKind kind, std::span<const std::uint8_t> request, std::vector<std::uint8_t>& reply,
                     Clock::time_point& earliest) {
  switch (kind) {
    case FaultKind::Silence: reply.clear(); break;
    case FaultKind::BadCrc:
      // XOR with 1..255 always changes one of the two CRC bytes.
      reply[reply.size() - 1 - random_() % 2] ^= static_cast<std::uint8_t>(1 + random_() % 255);
      break;
    case FaultKind::OtherAddress:
      // (a % 0xF7) + 1 moves 0x70 to 0x71 and 0xF7 to 0x01, so the address always differs. The CRC
      // is recomputed, so the frame is valid, just for another slave.
      reply[0] = static_cast<std::uint8_t>(reply[0] % kLastAddress + 1);
      reply.resize(reply.size() - 2);
      AppendCrc(reply);
      break;
    // Half the bytes remain, e.g. an 8-byte echo keeps 4, so the CRC is lost.
    case FaultKind::Truncated: reply.resize(reply.size() / 2); break;
    // The bytes are untouched; only the earliest send time moves.
    case FaultKind::Late: earliest += lateDelay_; break;
    case FaultKind::Garbage: {
      // One to four random bytes are put in front of the answer.
      std::vector<std::uint8_t> garbage(1 + random_() % kMostGarbageBytes);
      for (std::uint8_t& byte : garbage) byte = static_cast<std::uint8_t>(random_());
      // Never the answer's own address first, so the garbage cannot pass for the answer's start.
      if (garbage[0] == reply[0]) garbage[0] = static_cast<std::uint8_t>(~garbage[0]);
      reply.insert(reply.begin(), garbage.begin(), garbage.end());
      break;
    }
    // The whole request, CRC included, is sent back ahead of the answer.
    case FaultKind::Echo: reply.insert(reply.begin(), request.begin(), request.end()); break;
    // Already handled in answer(), where the exception frame replaced the device's reply.
    case FaultKind::Exception: break;
  }
}

}  // namespace kvn::sim
