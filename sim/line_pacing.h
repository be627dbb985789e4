// The timing of the simulated RS485 line, shared by the pseudo-terminal and the TCP transport.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>

#include "sim/device.h"

namespace kvn::sim {

inline constexpr int kBitsPerCharacter = 10;  // start, 8 data, stop
inline constexpr std::chrono::milliseconds kShortestGap{5};

inline Clock::duration CharacterTime(int baud) {
  return std::chrono::nanoseconds(std::int64_t{kBitsPerCharacter} * 1'000'000'000 / baud);
}

// The gap that ends an RTU frame: three and a half characters, but never under 5 ms.
inline Clock::duration FrameGap(int baud) {
  return std::max<Clock::duration>(kShortestGap, CharacterTime(baud) * 7 / 2);
}

inline timespec ToTimespec(Clock::duration d) {
  using std::chrono::nanoseconds;
  const auto ns = std::max(nanoseconds::zero(), std::chrono::duration_cast<nanoseconds>(d));
  return {static_cast<time_t>(ns.count() / 1'000'000'000), static_cast<long>(ns.count() % 1'000'000'000)};
}

// Sends at line speed: each byte goes out when its slot on the line begins, and the line stays
// busy to the last stop bit. write(data, n) puts bytes out; sleepUntil(t) is false when the line
// is being stopped.
template <typename Write, typename SleepUntil>
void SendPaced(std::span<const std::uint8_t> bytes, int baud, Write write, SleepUntil sleepUntil) {
  const Clock::time_point start = Clock::now();
  const Clock::duration slot = CharacterTime(baud);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const auto due =
        std::min<std::size_t>(bytes.size(), static_cast<std::size_t>((Clock::now() - start) / slot) + 1);
    write(bytes.data() + sent, due - sent);
    sent = due;
    if (!sleepUntil(start + slot * static_cast<std::int64_t>(sent))) return;
  }
}

}  // namespace kvn::sim
