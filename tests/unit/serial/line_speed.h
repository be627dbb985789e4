// Answers sent at line speed, and how often reading them puts the reader to sleep: a reader that
// wakes for every byte of a 121-byte answer sleeps about 121 times.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace kvn {

// A reader may wake for the first bytes, for the rest, and a few times more when this loaded
// machine holds the sender back mid-answer.
inline constexpr long kFewWakeUps = 8;

// Calls put(byte) for each byte at the moment its character ends on a line of `baud`; a sender
// held back catches up, as a UART's FIFO does.
template <typename Put>
void SendAtLineSpeed(const std::vector<std::uint8_t>& bytes, int baud, Put put) {
  const auto start = std::chrono::steady_clock::now();
  const std::chrono::nanoseconds character(10'000'000'000LL / baud);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::this_thread::sleep_until(start + character * static_cast<long long>(i + 1));
    put(bytes[i]);
  }
}

// How many times the calling thread went to sleep while doing `work`.
template <typename Work>
long SleepsOf(Work work) {
  rusage before{};
  rusage after{};
  ::getrusage(RUSAGE_THREAD, &before);
  work();
  ::getrusage(RUSAGE_THREAD, &after);
  return after.ru_nvcsw - before.ru_nvcsw;
}

}  // namespace kvn
