// Reading an answer of known length without waking for every byte. A line delivers an answer at
// its baud rate, often a byte at a time (a pseudo-terminal, a UART with a small FIFO, a device
// server that forwards each byte): a reader that wakes whenever input is there wakes about once
// a byte. Once the first bytes are in, the rest cannot come sooner than their wire time, so the
// reader sleeps through that time and then takes what has arrived; only when bytes come later than
// the baud rate makes them does it wait for input again. The time-out is the same as for a reader
// that takes every byte as it comes: the bytes that arrived by the deadline are what it returns.
// When the caller knows when the answer should be complete (see answer_timing.h), the reader
// sleeps until then and takes it with a single wake-up.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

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
  // The whole answer was there when the reader first looked, at its expected end: it came by
  // then, and how much sooner the reader cannot tell.
  bool wholeWhenLooked = false;
};

// Reads n bytes into data, or what arrived by the deadline. Wakes once for the first bytes and once
// for the rest while the line keeps its baud rate, and once more for each late piece. Given the
// moment the answer should be complete, it first sleeps until then: an answer that kept to it
// costs one wake-up, one that is late costs one more for its rest, and one that has not begun is
// waited for as without it. What the port gives it as `line`:
//   bool waitReadable(LineClock::time_point deadline)  blocks until input is there or the line is
//       gone (true), or the deadline passes first (false);
//   long take(std::uint8_t* data, std::size_t n)  what has arrived, up to n bytes, without
//       waiting: 0 when nothing has, -1 when the line is gone (hung up, closed, failed);
//   void sleepUntil(LineClock::time_point t)  sleeps until t, or less when the line is gone;
//   LineClock::time_point now().
template <typename Line>
FrameRead ReadFrame(Line& line, std::uint8_t* data, std::size_t n, LineClock::time_point deadline, int baud,
                    std::optional<LineClock::time_point> expectedEnd = std::nullopt) {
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
  // Sleeps until the rest of the answer is due, from its last bytes taken at `takenAt`, and takes
  // what has come; false when the line is gone.
  const auto takeRest = [&](LineClock::time_point takenAt) {
    const LineClock::time_point restDue = takenAt + WireTime(n - read.received, baud);
    line.sleepUntil(std::min<LineClock::time_point>(restDue + kRestOfFrameMargin, deadline));
    return take(std::min(line.now(), restDue));
  };
  if (expectedEnd) {
    const LineClock::time_point start = line.now();
    line.sleepUntil(std::min<LineClock::time_point>(*expectedEnd + kRestOfFrameMargin, deadline));
    const LineClock::time_point looked = line.now();
    if (!take(std::clamp(*expectedEnd, start, looked))) return read;
    if (read.received == n) {
      read.wholeWhenLooked = true;
      return read;
    }
    // Late: the rest follows at the baud rate after the bytes taken, which came some time within
    // the character before the look; reckoned from half a character before it, a rest that comes
    // later than that is waited for below. A last byte alone is waited for below at once: it
    // wakes the reader as it comes.
    if (read.received > 0 && n - read.received > 1) {
      if (!takeRest(looked - WireTime(1, baud) / 2) || read.received == n) return read;
    }
  }
  while (read.received < n && line.waitReadable(deadline)) {
    if (!take(line.now()) || read.received == n) break;
    // The rest cannot come before its wire time: sleep through it rather than wake for every byte.
    // Bytes still missing after it are late; the loop waits for them as for the first.
    if (!takeRest(read.lastByteAt)) break;
  }
  return read;
}

}  // namespace kvn
