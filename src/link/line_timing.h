// Timing of frames on the RS485 line, shared by the serial port and the TCP link (whose device
// server still sends at the line's baud rate).
#pragma once

#include <chrono>
#include <cstddef>

namespace kvn {

using LineClock = std::chrono::steady_clock;

// How long a frame may take to leave: about 1 ms a byte at 9600 baud, doubled, plus a second for
// a slow driver. A line that does not take the frame by then is treated as dead.
inline std::chrono::milliseconds WriteTimeFor(std::size_t n) { return std::chrono::milliseconds(1000 + 2 * n); }

// Time the line takes for n bytes: a start bit, 8 data bits and a stop bit each.
inline LineClock::duration WireTime(std::size_t n, int baud) {
  return std::chrono::duration_cast<LineClock::duration>(std::chrono::duration<double>(10.0 * n / baud));
}

// Milliseconds left until the deadline, rounded up so that poll() never wakes before it.
inline int MillisecondsUntil(LineClock::time_point deadline) {
  const auto left = deadline - LineClock::now();
  if (left <= LineClock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace kvn
