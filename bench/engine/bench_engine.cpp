// The engine's figures against the simulated controller on a pseudo-terminal (and, prefixed tcp_,
// behind a TCP port on the loopback as a serial device server):
//   command latency   from placing a command to its first byte arriving at the device
//   engine CPU        of the engine thread while it polls every 250 ms, with the simulator sending
//                     at line speed as a real line does (--pace) at 19200 baud, at 9600 (_9600), and
//                     writing each answer in one go (_unpaced); in the same runs
//   link wake-ups     times the engine thread ran again, per exchange: in all, and after sleeps of
//                     its own only (_voluntary_; the rest are the scheduler's, on a busy machine)
//   last byte → result  from the moment the simulator put out an answer's last byte to the engine's
//                     posted result, median and 99th percentile
//   status reads/s    back to back (pollInterval 0), side by side with libmodbus on the same line
// Each again with the exchange records being collected (suffix _recording): a log in LinkState
// that a thread drains every 20 ms into link statistics, as the monitor does.
#include <modbus/modbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/commands.h"
#include "link/engine.h"
#include "link/exchange_log.h"
#include "link/link_statistics.h"
#include "link/tick_clock.h"
#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Counter : kvn::LinkReceiver {
  std::atomic<long> statusReads{0};
  std::atomic<long> results{0};
  std::mutex mutex;
  std::vector<Clock::time_point> resultTimes;  // when each good result was posted
  void post(int code, int flag) override {
    if (flag != 1) return;
    const Clock::time_point now = Clock::now();
    if (code == kvn::CMD_ReadStatus) ++statusReads;
    ++results;
    std::lock_guard lock(mutex);
    resultTimes.push_back(now);
  }
};

// Context switches of the thread named `name` in this process: every time it ran again, after a
// sleep of its own (voluntary) or after the scheduler had put it aside for another thread.
struct Switches {
  long voluntary = 0;
  long all = 0;
};

Switches ThreadWakeUps(const std::string& name) {
  Switches switches;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return switches;
  while (dirent* entry = readdir(tasks)) {
    const std::string dir = std::string("/proc/self/task/") + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(dir + "/comm"), comm);
    if (comm != name) continue;
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);) {
      const bool voluntary = line.rfind("voluntary_ctxt_switches:", 0) == 0;
      if (voluntary || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        const long count = std::stol(line.substr(line.find(':') + 1));
        switches.all += count;
        if (voluntary) switches.voluntary += count;
      }
    }
  }
  closedir(tasks);
  return switches;
}

// Nanoseconds on CPU of the thread named `name` in this process.
long long ThreadCpuNs(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  long long ns = -1;
  while (dirent* entry = readdir(tasks)) {
    const std::string dir = std::string("/proc/self/task/") + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(dir + "/comm"), comm);
    if (comm == name) std::ifstream(dir + "/schedstat") >> ns;
  }
  closedir(tasks);
  return ns;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

// A front end collecting the records: the log in the state, drained every 20 ms into statistics.
struct Recording {
  kvn::LinkState& state;
  kvn::ExchangeLog log{4096};
  kvn::LinkStatistics statistics;
  std::atomic<bool> running{true};
  std::thread drainer;

  explicit Recording(kvn::LinkState& linkState) : state(linkState) {
    state.exchangeLog = &log;
    drainer = std::thread([this] {
      std::vector<kvn::ExchangeRecord> batch;
      while (running) {
        batch.clear();
        log.Drain(batch);
        for (const kvn::ExchangeRecord& record : batch) statistics.Add(record);
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  ~Recording() {
    running = false;
    drainer.join();
    state.SwapExchangeLog(nullptr);
  }
};

struct Run {
  kvn::sim::Simulator sim;
  kvn::LinkState state;
  kvn::LinkEngine engine{state};
  kvn::TickClock ticks{state};
  Counter counter;
  std::unique_ptr<Recording> recording;

  explicit Run(int pollInterval, const kvn::sim::SimOptions& options = {}, bool record = false) : sim(options) {
    std::string error;
    if (!sim.start(&error)) {
      std::fprintf(stderr, "simulator: %s\n", error.c_str());
      std::exit(1);
    }
    setenv("KVN_COM1", sim.devicePath().c_str(), 1);
    state.pollInterval = pollInterval;
    state.baudIndex = options.baud == 9600 ? 0 : 1;
    state.mainWnd.set(&counter);
    if (record) recording = std::make_unique<Recording>(state);
    ticks.Start();
    engine.Start();
    sim.log().waitForSize(9, 5s);  // the first full cycle
  }
  ~Run() {
    ticks.Stop();
    engine.Stop();
    recording.reset();
    state.mainWnd.set(nullptr);
    sim.stop();
  }
};

kvn::sim::SimOptions OnTcp() {
  kvn::sim::SimOptions options;
  options.tcpListen = "127.0.0.1:0";
  return options;
}

void CommandLatency(const char* prefix, const kvn::sim::SimOptions& options, const char* suffix = "",
                    bool record = false) {
  Run run(25, options, record);
  std::mt19937 random(7);
  std::vector<double> latencies;
  for (int i = 0; i < 300; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + random() % 20));
    const auto placed = Clock::now();
    run.state.PlaceCommand(kvn::CMD_SetDOuts);
    run.sim.log().waitUntil(
        [&](const std::vector<kvn::sim::LoggedRequest>& entries) {
          return std::any_of(entries.begin(), entries.end(),
                             [&](const auto& e) { return e.command == "outputs" && e.time >= placed; });
        },
        2s);
    for (const auto& e : run.sim.log().entries()) {
      if (e.command == "outputs" && e.time >= placed) {
        latencies.push_back(std::chrono::duration<double, std::milli>(e.time - placed).count());
        break;
      }
    }
  }
  std::printf("%scommand_latency_median%s: %.3f ms\n", prefix, suffix, Percentile(latencies, 0.5));
  std::printf("%scommand_latency_p99%s: %.3f ms\n", prefix, suffix, Percentile(latencies, 0.99));
}

kvn::sim::SimOptions OnLine(int baud, bool paced) {
  kvn::sim::SimOptions options;
  options.baud = baud;
  options.pacing = paced;
  return options;
}

// From each answer's last byte on the line to the engine's result for it, in milliseconds: each
// result is matched with the latest answer end before it.
std::vector<double> LastByteToResult(const std::vector<Clock::time_point>& ends,
                                     const std::vector<Clock::time_point>& results, Clock::time_point from) {
  std::vector<double> delays;
  for (const Clock::time_point result : results) {
    if (result < from) continue;
    const auto after = std::upper_bound(ends.begin(), ends.end(), result);
    if (after == ends.begin()) continue;
    const double ms = std::chrono::duration<double, std::milli>(result - *(after - 1)).count();
    if (ms < 100) delays.push_back(ms);
  }
  return delays;
}

// The engine polling every 250 ms over a line of `baud`, paced or not: its thread's CPU share and,
// unless the records are collected, its wake-ups per exchange and the last byte → result delay.
void EngineCpu(const char* suffix, const kvn::sim::SimOptions& options, bool record = false) {
  Run run(25, options, record);
  const long long before = ThreadCpuNs("kvn-link");
  const Switches wakeUpsBefore = ThreadWakeUps("kvn-link");
  const long resultsBefore = run.counter.results.load();
  const auto start = Clock::now();
  std::this_thread::sleep_for(20s);
  const long long used = ThreadCpuNs("kvn-link") - before;
  const Switches wakeUpsAfter = ThreadWakeUps("kvn-link");
  const long exchanges = run.counter.results.load() - resultsBefore;
  const double wall = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  std::printf("engine_cpu_percent%s: %.3f %%\n", suffix, 100.0 * static_cast<double>(used) / wall);
  if (record) return;
  if (exchanges > 0) {
    std::printf("link_wakeups_per_exchange%s: %.2f\n", suffix,
                static_cast<double>(wakeUpsAfter.all - wakeUpsBefore.all) / exchanges);
    std::printf("link_voluntary_wakeups_per_exchange%s: %.2f\n", suffix,
                static_cast<double>(wakeUpsAfter.voluntary - wakeUpsBefore.voluntary) / exchanges);
  }
  std::vector<Clock::time_point> results;
  {
    std::lock_guard lock(run.counter.mutex);
    results = run.counter.resultTimes;
  }
  const std::vector<double> delays = LastByteToResult(run.sim.answerEnds(), results, start);
  if (!delays.empty()) {
    std::printf("last_byte_to_result_median%s: %.3f ms\n", suffix, Percentile(delays, 0.5));
    std::printf("last_byte_to_result_p99%s: %.3f ms\n", suffix, Percentile(delays, 0.99));
  }
}

// Back-to-back status reads over one simulator and one line, taken in alternating slices so that
// a busy machine weighs on both alike.
struct Throughput {
  double ours = 0;
  double recording = 0;  // ours, with the records collected
  double theirs = 0;
};

Throughput StatusReadsPerSecond(int slices, std::chrono::milliseconds slice) {
  kvn::sim::Simulator sim;
  std::string error;
  if (!sim.start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    std::exit(1);
  }
  setenv("KVN_COM1", sim.devicePath().c_str(), 1);
  long ourReads = 0, recordedReads = 0, theirReads = 0;
  double ourSeconds = 0, recordedSeconds = 0, theirSeconds = 0;
  std::uint16_t registers[58];
  for (int i = 0; i < slices; ++i) {
    for (const bool record : {false, true}) {
      kvn::LinkState state;
      kvn::LinkEngine engine{state};
      kvn::TickClock ticks{state};
      Counter counter;
      state.pollInterval = 0;
      state.mainWnd.set(&counter);
      std::unique_ptr<Recording> recording;
      if (record) recording = std::make_unique<Recording>(state);
      ticks.Start();
      engine.Start();
      const std::size_t logged = sim.log().size();
      sim.log().waitForSize(logged + 9, 5s);  // past the start wait and the block reads
      const long before = counter.statusReads.load();
      const auto start = Clock::now();
      std::this_thread::sleep_for(slice);
      (record ? recordedReads : ourReads) += counter.statusReads.load() - before;
      (record ? recordedSeconds : ourSeconds) += std::chrono::duration<double>(Clock::now() - start).count();
      ticks.Stop();
      engine.Stop();
      recording.reset();
      state.mainWnd.set(nullptr);
    }
    modbus_t* ctx = modbus_new_rtu(sim.devicePath().c_str(), 19200, 'N', 8, 1);
    modbus_set_slave(ctx, 0x70);
    if (modbus_connect(ctx) != 0) {
      std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
      std::exit(1);
    }
    const auto start = Clock::now();
    while (Clock::now() - start < slice) {
      if (modbus_read_registers(ctx, 0x0000, 58, registers) == 58) ++theirReads;
    }
    theirSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    modbus_close(ctx);
    modbus_free(ctx);
  }
  sim.stop();
  return {static_cast<double>(ourReads) / ourSeconds, static_cast<double>(recordedReads) / recordedSeconds,
          static_cast<double>(theirReads) / theirSeconds};
}

}  // namespace

// Back-to-back status reads of the engine alone over a TCP link.
void TcpStatusReadsPerSecond() {
  Run run(0, OnTcp());
  const long before = run.counter.statusReads.load();
  const auto start = Clock::now();
  std::this_thread::sleep_for(5s);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("tcp_status_reads_per_second: %.1f /s\n", static_cast<double>(run.counter.statusReads.load() - before) / seconds);
}

int main() {
  CommandLatency("", {});
  CommandLatency("", {}, "_recording", true);
  CommandLatency("tcp_", OnTcp());
  EngineCpu("", OnLine(19200, true));
  EngineCpu("_9600", OnLine(9600, true));
  EngineCpu("_unpaced", OnLine(19200, false));
  EngineCpu("_recording", OnLine(19200, true), true);
  const Throughput reads = StatusReadsPerSecond(10, 500ms);
  std::printf("status_reads_per_second: %.1f /s\n", reads.ours);
  std::printf("status_reads_per_second_recording: %.1f /s\n", reads.recording);
  std::printf("status_reads_ratio_recording_to_not: %.3f\n", reads.ours > 0 ? reads.recording / reads.ours : 0.0);
  std::printf("libmodbus_status_reads_per_second: %.1f /s\n", reads.theirs);
  std::printf("status_reads_ratio_ours_to_libmodbus: %.3f\n", reads.theirs > 0 ? reads.ours / reads.theirs : 0.0);
  TcpStatusReadsPerSecond();
  return 0;
}
