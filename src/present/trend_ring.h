// The history of the measuring channels behind the trends window: one sample per status read, kept
// in a ring of fixed capacity that overwrites its oldest sample once full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/blocks.h"

namespace kvn {

inline constexpr int kTrendChannels = 6;

// What one status read says about the channels, the drive and the discrete lines.
struct TrendSample {
  std::int64_t timeMs;  // milliseconds since 1970-01-01 00:00 UTC
  std::array<float, kTrendChannels> values;    // physical values as the controller reports them
  // mA from the converter code and the calibration, as the channel list computes them: a float
  // would round some of them to another thousandth than the list shows.
  std::array<double, kTrendChannels> currents;
  float frequency;       // the drive's output frequency, Hz
  std::uint16_t inputs;  // inputBitsLow, inputBitsHigh above it: bit n is input n + 1
  std::uint8_t outputs;  // outputBits: bit n is output n + 1
  std::uint8_t alarm;    // the controller's alarm code
};

// calibration: the controller's own, nullptr while it has not been read; the currents are then
// unknown (NaN), not 0 mA.
TrendSample TrendSampleOf(const StatusBlock& status, const CalibrationBlock* calibration,
                          std::int64_t timeMs);

// Sixty minutes of status reads at the default 250 ms poll.
inline constexpr std::size_t kTrendCapacity = 60 * 60 * 4;

class TrendRing {
 public:
  // All the memory the ring will ever use is taken here.
  explicit TrendRing(std::size_t capacity = kTrendCapacity);

  void Push(const TrendSample& sample);

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return samples_.size(); }
  bool empty() const { return size_ == 0; }
  // index 0 is the oldest sample kept, size() - 1 the newest.
  const TrendSample& operator[](std::size_t index) const;
  const TrendSample& newest() const { return (*this)[size_ - 1]; }
  // Samples pushed since construction, including those overwritten since: a reader that
  // remembers it knows how many new samples to take.
  std::uint64_t pushed() const { return pushed_; }

  // The storage of the samples, fixed at construction.
  std::size_t MemoryBytes() const { return samples_.size() * sizeof(TrendSample); }

 private:
  std::vector<TrendSample> samples_;
  std::size_t oldest_ = 0;
  std::size_t size_ = 0;
  std::uint64_t pushed_ = 0;
};

}  // namespace kvn
