// Waits counted in ticks: the tick grid on the steady clock, and the link's wait read off the tick
// it ends at, with ticks driven by the test or a clock that stands still until the test moves on.
#include "link/tick_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "link/link_state.h"

namespace kvn {
namespace {

using namespace std::chrono_literals;

TEST(TickGridTest, CountsWholeTicksFromTheOriginAndPlacesEachTickOnTheGrid) {
  const TickTime origin = std::chrono::steady_clock::now();
  const struct {
    std::chrono::nanoseconds after;
    long long ticks;
  } cases[] = {
      {-5ms, 0}, {0ms, 0}, {9999999ns, 0}, {10ms, 1}, {19999999ns, 1}, {25ms, 2}, {1s, 100}, {3600s, 360000},
  };
  for (const auto& c : cases) EXPECT_EQ(TicksBy(origin, origin + c.after), c.ticks) << c.after.count() << " ns";
  for (const long long tick : {1LL, 7LL, 100LL, 123456LL}) {
    EXPECT_EQ(TimeOfTick(origin, tick) - origin, tick * kTickPeriod);
    EXPECT_EQ(TicksBy(origin, TimeOfTick(origin, tick)), tick);
    EXPECT_EQ(TicksBy(origin, TimeOfTick(origin, tick) - 1ns), tick - 1) << "tick " << tick << " falls on its time";
  }
}

TEST(LinkWaitTest, TheTicksLeftCountDownOnePerDrivenTickAndTheLastOneEndsTheWait) {
  LinkState state;
  EXPECT_EQ(state.DelayTicks(), 0);
  EXPECT_FALSE(state.Tick()) << "no wait runs";
  state.SetDelay(7);
  for (int left = 7; left > 1; --left) {
    EXPECT_EQ(state.DelayTicks(), left);
    EXPECT_FALSE(state.Tick());
  }
  EXPECT_EQ(state.DelayTicks(), 1);
  EXPECT_TRUE(state.Tick());
  EXPECT_EQ(state.DelayTicks(), 0);
  EXPECT_FALSE(state.Tick());
  EXPECT_EQ(state.DelayTicks(), 0);

  // A new wait counts from the tick it is set at, however many went by before.
  state.SetDelay(2);
  EXPECT_FALSE(state.Tick());
  state.SetDelay(3);
  EXPECT_EQ(state.DelayTicks(), 3);
  for (const int ticks : {0, -5}) {
    state.SetDelay(ticks);
    EXPECT_EQ(state.DelayTicks(), 0) << ticks;
    EXPECT_FALSE(state.Tick()) << ticks;
  }
}

// A clock whose grid starts an hour from now stands at tick 0 for the whole test.
TEST(LinkWaitTest, AWaitKeepsTheTicksItHadLeftWhenTheTicksChangeSource) {
  LinkState state;
  state.SetDelay(30);
  for (int i = 0; i < 5; ++i) state.Tick();
  state.RunOnSteadyClock(std::chrono::steady_clock::now() + 1h);
  EXPECT_EQ(state.DelayTicks(), 25);
  EXPECT_FALSE(state.Tick()) << "driven ticks are ignored on the steady clock";
  EXPECT_EQ(state.DelayTicks(), 25);
  state.SetDelay(100);  // the failure pause, set while the clock stands still
  EXPECT_EQ(state.DelayTicks(), 100);
  state.RunOnDrivenTicks();
  EXPECT_EQ(state.DelayTicks(), 100);
  for (int i = 0; i < 99; ++i) ASSERT_FALSE(state.Tick());
  EXPECT_TRUE(state.Tick());
}

// The steady clock's own ticks: the sleeper wakes itself when its wait ends, and a stop or a
// command reaches it during a wait of hours. Only the returns are checked, never their timing.
TEST(LinkWaitTest, OnTheSteadyClockAWaitEndsWithoutTicksAndAStopOrACommandCutsIntoIt) {
  LinkState state;
  state.RunOnSteadyClock(std::chrono::steady_clock::now());
  state.SetDelay(3);
  state.WaitForDelay();
  EXPECT_EQ(state.DelayTicks(), 0);

  state.SetDelay(1000000);
  auto command = std::async(std::launch::async, [&] { state.WaitForWork(); });
  state.PlaceCommand(42);
  ASSERT_EQ(command.wait_for(10s), std::future_status::ready) << "a placed command did not wake the engine";
  EXPECT_GT(state.DelayTicks(), 0) << "the wait is still running";

  auto stop = std::async(std::launch::async, [&] { state.WaitForDelay(); });
  state.RequestStop();
  ASSERT_EQ(stop.wait_for(10s), std::future_status::ready) << "a stop did not end the wait";
}

TEST(LinkWaitTest, TheClockStoppingLeavesAWaitToAStop) {
  LinkState state;
  TickClock clock(state);
  clock.Start();
  state.SetDelay(1000000);
  auto waiting = std::async(std::launch::async, [&] { state.WaitForDelay(); });
  clock.Stop();
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout) << "the wait ended with the clock";
  state.RequestStop();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace kvn
