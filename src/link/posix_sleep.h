// Sleeping on a POSIX descriptor through a frame's wire time, shared by the serial port and the
// TCP link.
#pragma once

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "link/line_timing.h"

namespace kvn {

// Sleeps until `until`, to the microsecond rather than poll()'s millisecond, waking early only
// when fd hangs up or fails: poll is asked for no event, and those it reports all the same.
inline void SleepUnlessHungUp(int fd, LineClock::time_point until) {
  for (;;) {
    const auto left = until - LineClock::now();
    if (left <= LineClock::duration::zero()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    pollfd watched{fd, 0, 0};
    if (::ppoll(&watched, 1, &timeout, nullptr) < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace kvn
