// The comparison of two parameter sets (goal: well under a millisecond):
//   compare_equal_time        two equal sets, the common case before a write
//   compare_all_differ_time   two sets that differ in every byte, so that every field is shown
//   compare_build_time        the blocks built from one set with every field of the other chosen
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "present/param_compare.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every byte of the blocks set to `seed` plus its offset: plausible or not, each field differs
// from a set made with another seed.
kvn::ParameterSet Filled(unsigned seed) {
  kvn::ParameterSet set;
  set.deviceAddress = static_cast<std::uint8_t>(seed);
  set.portNumber = static_cast<int>(seed);
  set.baudIndex = static_cast<int>(seed & 1U);
  set.pollInterval = static_cast<int>(seed);
  const auto fill = [seed](auto& block) {
    auto* bytes = reinterpret_cast<unsigned char*>(&block);
    for (std::size_t i = 0; i < sizeof block; ++i) bytes[i] = static_cast<unsigned char>(seed + i);
  };
  fill(set.settings);
  fill(set.calibration);
  fill(set.regulation);
  return set;
}

template <typename Work>
double MicrosecondsPerRun(Work work) {
  constexpr int kRuns = 2000;
  std::size_t sink = 0;
  const auto start = Clock::now();
  for (int i = 0; i < kRuns; ++i) sink += work();
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRuns;
  if (sink == 1) std::puts("");  // keeps the work from being left out
  return us;
}

}  // namespace

int main() {
  const kvn::ParameterSet a = Filled(1);
  const kvn::ParameterSet b = Filled(2);
  const std::size_t fields = kvn::CompareParameterSets(a, b).size();
  std::vector<std::string> keys;
  for (const kvn::FieldDifference& field : kvn::CompareParameterSets(a, b)) keys.push_back(field.key);

  std::printf("compare_equal_time: %.1f us\n",
              MicrosecondsPerRun([&] { return kvn::CompareParameterSets(a, a).size(); }));
  std::printf("compare_fields: %zu fields\n", fields);
  std::printf("compare_all_differ_time: %.1f us\n",
              MicrosecondsPerRun([&] { return kvn::CompareParameterSets(a, b).size(); }));
  std::printf("compare_build_time: %.1f us\n", MicrosecondsPerRun([&] {
                return static_cast<std::size_t>(kvn::WithChosenFields(a, b, keys).settings.lossTime);
              }));
  return 0;
}
