/*
 * Builds trend samples from status reads and keeps them in a fixed ring. TrendSampleOf turns one
 * status read, plus the calibration when it has been read, into a sample. Push writes each sample
 * after the newest and, once the ring is full, over the oldest. Indexing counts from the oldest
 * sample kept, so readers always see samples in push order.
 */
#include "present/trend_ring.h"

#include <algorithm>
#include <limits>

#include "present/channel_rows.h"

namespace kvn {

TrendSample TrendSampleOf(const StatusBlock& status, const CalibrationBlock* calibration,
                          std::int64_t timeMs) {
  TrendSample sample{};
  sample.timeMs = timeMs;
  for (int c = 0; c < kTrendChannels; ++c) {
    const Measurement m = status.measurements[c];
    sample.values[c] = m.value;
    if (calibration == nullptr) {
      sample.currents[c] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const ChannelCalibration cal = calibration->channels[c];
    sample.currents[c] = ChannelCurrent(m.raw, cal.startCode, cal.codeSpan);
  }
  const VfdState vfd = status.VFD;
  sample.frequency = vfd.f;
  sample.inputs = static_cast<std::uint16_t>(status.inputBitsLow | status.inputBitsHigh << 8);
  sample.outputs = status.outputBits;
  sample.alarm = status.alarmCode;
  return sample;
}

// A capacity of 0 becomes 1, so the modulo in Push and operator[] never divides by zero.
TrendRing::TrendRing(std::size_t capacity) : samples_(std::max<std::size_t>(capacity, 1)) {}

void TrendRing::Push(const TrendSample& sample) {
  const std::size_t capacity = samples_.size();
  if (size_ < capacity) {
    // While filling, oldest_ stays 0 and the sample lands at slot size_.
    samples_[(oldest_ + size_) % capacity] = sample;
    ++size_;
  } else {
    // When full, the oldest slot takes the new sample and oldest_ moves one on; e.g. with capacity
    // 3 and oldest_ 2, the sample goes to slot 2 and oldest_ becomes 0.
    samples_[oldest_] = sample;
    oldest_ = (oldest_ + 1) % capacity;
  }
  ++pushed_;
}

const TrendSample& TrendRing::operator[](std::size_t index) const {
  return samples_[(oldest_ + index) % samples_.size()];
}

}  // namespace kvn
