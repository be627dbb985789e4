/*
 * Checks TrendRing, a fixed-capacity buffer that keeps the newest trend samples and indexes them
 * oldest first. It also checks TrendSampleOf, which builds one sample from a status block, an
 * optional calibration block and a time. A sample holds each channel's value, a current from the
 * raw code and calibration, the drive frequency, the input and output lines and the alarm code.
 */
#include "present/trend_ring.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kvn {
namespace {

TrendSample At(std::int64_t timeMs) {
  TrendSample sample{};
  sample.timeMs = timeMs;
  return sample;
}

TEST(TrendRing, KeepsTheNewestSamplesOldestFirstOnceFull) {
  TrendRing ring(4);
  // Ten pushes into four slots keep times 7 to 10; pushed counts every push, including the
  // overwritten ones.
  for (std::int64_t t = 1; t <= 10; ++t) ring.Push(At(t));
  ASSERT_EQ(ring.size(), 4u);
  EXPECT_EQ(ring.pushed(), 10u);
  for (std::size_t i = 0; i < ring.size(); ++i) EXPECT_EQ(ring[i].timeMs, static_cast<std::int64_t>(7 + i));
  EXPECT_EQ(ring.newest().timeMs, 10);
}

TEST(TrendRing, BeforeItFillsItHoldsWhatWasPushed) {
  TrendRing ring(4);
  EXPECT_TRUE(ring.empty());
  ring.Push(At(1));
  ring.Push(At(2));
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(ring[0].timeMs, 1);
  EXPECT_EQ(ring[1].timeMs, 2);
}

TEST(TrendRing, TheDefaultHoldsAnHourAtTheDefaultPollInABoundedBlock) {
  TrendRing ring;
  // An hour at 250 ms per sample is 14400 samples.
  EXPECT_GE(ring.capacity(), 60u * 60u * 1000u / 250u);
  EXPECT_LE(ring.MemoryBytes(), 1300u * 1000u);  // 1.21 MiB, the figure stated in the README
}

TEST(TrendSampleOf, TakesValuesCurrentsFrequencyAndDiscreteLinesFromTheBlocks) {
  StatusBlock status{};
  CalibrationBlock calibration{};
  for (int c = 0; c < kTrendChannels; ++c) {
    status.measurements[c].value = 1.5f * static_cast<float>(c);
    status.measurements[c].raw = 3000;
    calibration.channels[c].startCode = 1000;
    calibration.channels[c].codeSpan = 4000;
  }
  calibration.channels[5].codeSpan = 0;
  status.measurements[6].value = 999.0f;  // an output's voltage is no channel
  status.VFD.f = 42.5f;
  status.inputBitsLow = 0x81;
  // inputBitsHigh becomes the upper byte of inputs, so 0x10 and 0x81 give 0x1081.
  status.inputBitsHigh = 0x10;
  status.outputBits = 0x21;
  status.alarmCode = 7;

  const TrendSample sample = TrendSampleOf(status, &calibration, 1234);
  EXPECT_EQ(sample.timeMs, 1234);
  for (int c = 0; c < kTrendChannels; ++c) EXPECT_FLOAT_EQ(sample.values[c], 1.5f * static_cast<float>(c));
  // Raw 3000 is 2000 codes above startCode, and the expected 12.0 equals 4 + 16 × 2000 / 4000.
  EXPECT_EQ(sample.currents[0], 12.0);
  EXPECT_EQ(sample.currents[5], 0.0);  // uncalibrated channel
  EXPECT_FLOAT_EQ(sample.frequency, 42.5f);
  EXPECT_EQ(sample.inputs, 0x1081);
  EXPECT_EQ(sample.outputs, 0x21);
  EXPECT_EQ(sample.alarm, 7);

  // Before the controller's calibration has been read the currents are unknown, never 0 mA.
  const TrendSample early = TrendSampleOf(status, nullptr, 1234);
  for (int c = 0; c < kTrendChannels; ++c) {
    EXPECT_TRUE(std::isnan(early.currents[c])) << c;
    EXPECT_FLOAT_EQ(early.values[c], 1.5f * static_cast<float>(c));
  }
}

}  // namespace
}  // namespace kvn
