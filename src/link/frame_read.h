// Reading an answer of known length without waking for every byte. A line delivers an answer at
// its baud rate, often a byte at a time (a pseudo-terminal, a UART with a small FIFO, a device
// server that forwards each byte): a reader that wakes whenever input is there wakes about once
// a byte. Once the first bytes are in, the rest cannot come sooner than their wire time, so the
// reader sleeps through that time and then takes what has arrived; only when bytes come later than
// the baud rate makes them does it wait for input again. The time-out is the same as for a reader
// that takes every byte as it comes: the bytes that arrived by the deadline are what it returns.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "link/line_timing.h"

namespace kvn {

// How long after the rest of an answer is due the reader looks for it: a little, so that a byte a
// few microseconds late is not one more wake-up, and far less than the millisecond within which
// a complete answer must be handled.
inline constexpr std::chrono::microseconds kRestOfFrameMargin{250};

// What a read got.
struct FrameRead {
  std::size_t received = 0;
  LineClock::time_point lastByteAt{};  // when the last byte came, as near as the reader can tell
};

// Reads n bytes into data, or what arrived by the deadline. Wakes once for the first bytes and once
// for the rest while the line keeps its baud rate, and once more for each late piece. What the
// port gives it as `line`:
//   bool waitReadable(LineClock::time_point deadline)  blocks until input is there or the line is
//       gone (true), or the deadline passes first (false);
//   long take(std::uint8_t* data, std::size_t n)  what has arrived, up to n bytes, without
//       waiting: 0 when nothing has, -1 when the line is gone (hung up, closed, failed);
//   void sleepUntil(LineClock::time_point t)  sleeps until t, or less when the line is gone;
//   LineClock::time_point now().
template <typename Line>
FrameRead ReadFrame(Line& line, std::uint8_t* data, std::size_t n, LineClock::time_point deadline, int baud) {
  FrameRead read;
  // Takes what has arrived; false when the line is gone. The bytes taken came by `arrivedBy`.
  const auto take = [&](LineClock::time_point arrivedBy) {
    const long count = line.take(data + read.received, n - read.received);
    if (count > 0) {
      read.received += static_cast<std::size_t>(count);
      read.lastByteAt = arrivedBy;
    }
    return count >= 0;
  };
  while (read.received < n && line.waitReadable(deadline)) {
    if (!take(line.now()) || read.received == n) break;
    // The rest cannot come before its wire time: sleep through it rather than wake for every byte.
    // Bytes still missing after it are late; the loop waits for them as for the first.
    const LineClock::time_point restDue = read.lastByteAt + WireTime(n - read.received, baud);
    line.sleepUntil(std::min<LineClock::time_point>(restDue + kRestOfFrameMargin, deadline));
    if (!take(std::min(line.now(), restDue))) break;
  }
  return read;
}

}  // namespace kvn
