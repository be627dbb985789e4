// What engine tests share: a receiver that records what it is told, and ticks driven by the test
// in step with the engine (a tick that ends a wait returns only once the engine waits again).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "link/link_state.h"

namespace kvn::test {

using Post = std::pair<int, int>;

struct Recorder : LinkReceiver {
  std::mutex mutex;
  std::vector<Post> posts;
  std::vector<PortOpenResult> failures;
  std::function<void(int, int)> onPost;

  void post(int code, int flag) override {
    if (onPost) onPost(code, flag);
    std::lock_guard lock(mutex);
    posts.emplace_back(code, flag);
  }
  void portFailed(const PortOpenResult& result) override {
    std::lock_guard lock(mutex);
    failures.push_back(result);
  }
  std::vector<Post> take() {
    std::lock_guard lock(mutex);
    return std::exchange(posts, {});
  }
};

// Results handed from the engine thread to the thread that plays the window.
struct ResultQueue : LinkReceiver {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Post> results;

  void post(int code, int flag) override {
    std::lock_guard lock(mutex);
    results.emplace_back(code, flag);
    arrived.notify_all();
  }
  // The next result, or false after `timeout` without one.
  bool Next(Post& result, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, timeout, [&] { return !results.empty(); })) return false;
    result = results.front();
    results.pop_front();
    return true;
  }
};

class TickDriver {
 public:
  explicit TickDriver(LinkState& state) : state_(state) {}

  // Waits until the engine has gone to sleep again since `before`.
  void AwaitIdle(unsigned before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (state_.IdleCount() == before) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the engine never went back to waiting";
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      const unsigned before = state_.IdleCount();
      if (state_.Tick()) AwaitIdle(before);
    }
  }
  void Place(int code) {
    const unsigned before = state_.IdleCount();
    ASSERT_TRUE(state_.PlaceCommand(code));
    AwaitIdle(before);
  }
  // Runs `start` (which starts the engine) and waits for the engine's start wait.
  template <typename Start>
  void Started(Start start) {
    const unsigned before = state_.IdleCount();
    start();
    AwaitIdle(before);
  }

 private:
  LinkState& state_;
};

}  // namespace kvn::test
