// The controller's line goes away under the engine (the simulator closes its side of the
// pseudo-terminal, as a pulled USB adapter would): while it polls, while it writes flash and while
// it reads flash back. The engine must neither crash nor spin, must count the failures, a load must
// end with its message, and a restart once the port is back must poll again. Real 10 ms ticks.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hexload/flash_loader.h"
#include "link/commands.h"
#include "link/engine.h"
#include "link/tick_clock.h"
#include "sim/simulator.h"
#include "tests/support/hex_file.h"
#include "tests/support/link_harness.h"

namespace kvn::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long the engine is watched on a dead line: about three failed exchanges.
constexpr auto kUnpluggedWatch = 3s;
// A spinning engine thread would take most of a core; one that waits out its pauses takes a few
// milliseconds in all. Generous, for a loaded machine.
constexpr double kMostCpuShare = 0.10;

// Nanoseconds on CPU of the engine thread, found by its name; -1 when it is not running.
long long EngineThreadCpuNs() {
  long long ns = -1;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return ns;
  while (const dirent* entry = ::readdir(tasks)) {
    const std::string dir = std::string("/proc/self/task/") + entry->d_name;
    std::string name;
    std::getline(std::ifstream(dir + "/comm"), name);
    if (name == "kvn-link") std::ifstream(dir + "/schedstat") >> ns;
  }
  ::closedir(tasks);
  return ns;
}

struct Shown : FlashObserver {
  std::vector<std::string> messages;
  bool confirmStart(const std::string&) override { return true; }
  void phaseChanged(const std::string&) override {}
  void progressChanged(int) override {}
  void percentChanged(const std::string&) override {}
  void showMessage(const std::string& text) override { messages.push_back(text); }
  void transferRunning(bool) override {}
};

class UnplugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("kvn-unplug-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    state.mainWnd.set(&mainWnd);
    state.loadWnd.set(&loadResults);
    PlugIn();
    ticker.Start();
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(sim->log().waitForSize(9, 10s)) << "the first polling cycle";
  }
  void TearDown() override {
    ticker.Stop();
    engine.Stop();
    sim->stop();
    state.mainWnd.set(nullptr);
    state.loadWnd.set(nullptr);
    ::unsetenv("KVN_COM1");
    std::filesystem::remove_all(dir);
  }

  // A fresh controller on a fresh pseudo-terminal, reachable as COM1.
  void PlugIn() {
    sim = std::make_unique<sim::Simulator>();
    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    ::setenv("KVN_COM1", sim->devicePath().c_str(), 1);
  }

  std::size_t LinkErrors() {
    std::lock_guard lock(mainWnd.mutex);
    return static_cast<std::size_t>(std::count_if(mainWnd.posts.begin(), mainWnd.posts.end(),
                                                  [](const Post& post) { return post.first == CMD_ErrorSIO; }));
  }

  // Watches the engine on the dead line: it keeps failing, once a pause, and takes next to no CPU.
  void ExpectFailingQuietly() {
    const std::size_t errorsBefore = LinkErrors();
    const long long cpuBefore = EngineThreadCpuNs();
    ASSERT_GE(cpuBefore, 0) << "no thread named kvn-link";
    const auto watchStart = Clock::now();
    std::this_thread::sleep_for(kUnpluggedWatch);
    const double cpuMs = static_cast<double>(EngineThreadCpuNs() - cpuBefore) / 1e6;
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - watchStart).count();
    const std::size_t errors = LinkErrors() - errorsBefore;
    std::printf("[ unplug   ] engine thread CPU %.1f ms in %.0f ms (%.2f %%), %zu link errors\n", cpuMs,
                wallMs, 100.0 * cpuMs / wallMs, errors);
    RecordProperty("engine_cpu_ms", std::to_string(cpuMs));
    EXPECT_LT(cpuMs, kMostCpuShare * wallMs) << "the engine spins on the dead line";
    EXPECT_GE(errors, 2u) << "one failed exchange a second is expected";
    EXPECT_TRUE(state.engineRunning.load());
  }

  // The port is back: a restart of the engine opens it and reads every block again.
  void ExpectPollingAfterRestart() {
    engine.Stop();
    const std::unique_ptr<sim::Simulator> unplugged = std::move(sim);
    PlugIn();
    mainWnd.take();
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(sim->log().waitForSize(9, 10s)) << "no polling after the restart";
    const std::vector<Post> posts = mainWnd.take();
    EXPECT_NE(std::find(posts.begin(), posts.end(), Post{CMD_ReadStatus, 1}), posts.end());
    EXPECT_NE(std::find(posts.begin(), posts.end(), Post{CMD_ReadVersion, 1}), posts.end());
    EXPECT_TRUE(state.PlaceCommand(CMD_ReadSettings)) << "window commands are taken again";
  }

  // Feeds the loader its results on this thread, as the load page does; `beforeResult` sees each
  // result first.
  void RunTransfer(const std::function<void(const Post&)>& beforeResult) {
    loader.Start();
    Post result;
    while (loader.running()) {
      ASSERT_TRUE(loadResults.Next(result)) << "no result for 10 s";
      beforeResult(result);
      loader.OnResult(result.first, result.second);
    }
  }

  void ChooseTwoPages() {
    const std::string path = (dir / "firmware.hex").string();
    WriteHexFile(path, {{0x0000, std::vector<std::uint8_t>(700, 0x3C)}});
    ASSERT_TRUE(loader.ChooseFile(path));
  }

  std::filesystem::path dir;
  std::unique_ptr<sim::Simulator> sim;
  LinkState state;
  LinkEngine engine{state};
  TickClock ticker{state};
  Recorder mainWnd;
  ResultQueue loadResults;
  Shown shown;
  FlashLoader loader{state, shown};
};

TEST_F(UnplugTest, PollingGoesOnFailingQuietlyAndResumesAfterARestart) {
  // The line goes away while the engine waits for an answer that is not coming.
  sim->faults().add(*sim::ParseFaultRule("silence@status", nullptr));
  ASSERT_TRUE(sim->log().waitUntil(
      [](const std::vector<sim::LoggedRequest>& log) { return log.back().fault == sim::FaultKind::Silence; }, 5s));
  sim->stop();
  ExpectFailingQuietly();
  {
    std::lock_guard lock(mainWnd.mutex);
    EXPECT_NE(std::find(mainWnd.posts.begin(), mainWnd.posts.end(), Post{CMD_ErrorSIO, CMD_ReadStatus}),
              mainWnd.posts.end());
  }
  ExpectPollingAfterRestart();
}

TEST_F(UnplugTest, ALoadThatLosesTheLineWhileWritingStopsWithItsMessage) {
  ChooseTwoPages();
  int blocksWritten = 0;
  RunTransfer([&](const Post& result) {
    if (result == Post{CMD_WriteBlock, 1} && ++blocksWritten == 3) sim->stop();
  });
  EXPECT_EQ(blocksWritten, 3);
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_EQ(shown.messages[0].substr(0, shown.messages[0].find('\n')), "Ошибка при загрузке файла!");
  EXPECT_NE(shown.messages[0].find("Нет ответа (CMD_WriteBlock, попыток: 4)"), std::string::npos) << shown.messages[0];
  EXPECT_FALSE(state.TransferActive());
  ExpectFailingQuietly();
  ExpectPollingAfterRestart();
}

TEST_F(UnplugTest, ALoadThatLosesTheLineWhileReadingBackStopsWithItsMessage) {
  ChooseTwoPages();
  int blocksRead = 0;
  RunTransfer([&](const Post& result) {
    if (result == Post{CMD_ReadBlock, 1} && ++blocksRead == 1) sim->stop();
  });
  EXPECT_EQ(blocksRead, 1);
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_EQ(shown.messages[0].substr(0, shown.messages[0].find('\n')), "Ошибка при чтении FLASH!");
  EXPECT_NE(shown.messages[0].find("Нет ответа (CMD_ReadBlock, попыток: 4)"), std::string::npos) << shown.messages[0];
  EXPECT_FALSE(state.TransferActive());
  ExpectFailingQuietly();
  ExpectPollingAfterRestart();
}

}  // namespace
}  // namespace kvn::test
