// How evenly the link's 10 ms ticks reach the engine on the steady clock: the engine side waits
// one tick at a time, as between two polls, and the spacing of its wake-ups is measured. On
// Windows without the fine timer these come in bursts (0 ms, then 15.6 ms or more).
//   tick_spacing_mean, tick_spacing_p95, tick_spacing_max: the spacing's mean, 95th percentile
//   and largest value; tick_spacing_off: the share of ticks more than 2 ms off the 10 ms.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "link/link_state.h"
#include "link/tick_clock.h"

int main() {
  using Clock = std::chrono::steady_clock;
  constexpr int kTicks = 500;
  kvn::LinkState state;
  kvn::TickClock clock(state);
  clock.Start();
  std::vector<double> spacing;
  spacing.reserve(kTicks);
  Clock::time_point last = Clock::now();
  for (int i = 0; i <= kTicks; ++i) {
    state.SetDelay(1);
    state.WaitForDelay();
    const Clock::time_point now = Clock::now();
    // The first wait ends on whatever part of a tick was left when it started.
    if (i > 0) spacing.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  clock.Stop();
  std::sort(spacing.begin(), spacing.end());
  double sum = 0;
  int off = 0;
  for (double ms : spacing) {
    sum += ms;
    if (std::fabs(ms - 10.0) > 2.0) ++off;
  }
  std::printf("tick_spacing_mean: %.2f ms\n", sum / spacing.size());
  std::printf("tick_spacing_p95: %.2f ms\n", spacing[spacing.size() * 95 / 100]);
  std::printf("tick_spacing_max: %.2f ms\n", spacing.back());
  std::printf("tick_spacing_off: %.1f %%\n", 100.0 * off / spacing.size());
  return 0;
}
