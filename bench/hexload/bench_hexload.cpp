// HEX reading and flash loading:
//   hex_parse_time     one parse of a file covering 0x0000..0xFFFF in 16-byte records
//   flash_load_ratio   a load of all 58 pages into the simulator pacing its answers at 19200 baud,
//                      against the protocol's own minimum: the bytes on the wire at 10 bits a byte
//                      plus the waits the commands require (100 ms after each block or page
//                      write, 10 ms after each block read)
//   flash_load_faulty_ratio  the same load over a line that spoils 2 % of the answers (bad CRC),
//                      retried by the loader, against the clean load of the same run (goal: at
//                      most 1.15)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hexload/flash_loader.h"
#include "link/commands.h"
#include "link/engine.h"
#include "link/tick_clock.h"
#include "sim/simulator.h"
#include "tests/support/hex_file.h"
#include "tests/support/link_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
  return bytes;
}

void HexParse(const std::string& path) {
  kvn::test::WriteHexFile(path, {{0x0000, Pattern(0x10000)}});
  kvn::FlashImage image;
  constexpr int kRuns = 50;
  const auto start = Clock::now();
  for (int i = 0; i < kRuns; ++i) {
    if (!kvn::ParseHexFile(path, image).accepted()) {
      std::fprintf(stderr, "the full image was rejected\n");
      std::exit(1);
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRuns;
  std::printf("hex_parse_time: %.3f ms\n", ms);
}

struct Quiet : kvn::FlashObserver {
  std::string failure;
  bool confirmStart(const std::string&) override { return true; }
  void phaseChanged(const std::string&) override {}
  void progressChanged(int) override {}
  void percentChanged(const std::string&) override {}
  void showMessage(const std::string& text) override { failure = text; }
  void transferRunning(bool) override {}
};

// One full load into a simulator pacing its answers at 19200 baud; the seconds it took.
double TimedLoad(const std::string& path, const char* fault, int* retries) {
  kvn::sim::SimOptions options;
  options.pacing = true;
  options.baud = 19200;
  kvn::sim::Simulator sim(options);
  std::string error;
  if (!sim.start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    std::exit(1);
  }
  if (fault != nullptr) sim.faults().add(*kvn::sim::ParseFaultRule(fault, nullptr));
  setenv("KVN_COM1", sim.devicePath().c_str(), 1);
  kvn::LinkState state;
  kvn::LinkEngine engine{state};
  kvn::TickClock ticks{state};
  kvn::test::ResultQueue results;
  Quiet quiet;
  kvn::FlashLoader loader{state, quiet};
  state.loadWnd.set(&results);
  ticks.Start();
  engine.Start();
  sim.log().waitForSize(9, 10s);
  if (!loader.ChooseFile(path)) std::exit(1);

  const auto start = Clock::now();
  loader.Start();
  kvn::test::Post result;
  while (loader.running() && results.Next(result)) loader.OnResult(result.first, result.second);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  ticks.Stop();
  engine.Stop();
  state.loadWnd.set(nullptr);
  sim.stop();
  if (!quiet.failure.empty() || loader.running()) {
    std::fprintf(stderr, "the load failed: %s\n", quiet.failure.c_str());
    std::exit(1);
  }
  *retries = loader.retries();
  return wall;
}

void FlashLoad(const std::string& path) {
  kvn::test::WriteHexFile(path, {{0x0000, Pattern(kvn::kFlashPages * kvn::kFlashPageSize)}});
  int retries = 0;
  const double clean = TimedLoad(path, nullptr, &retries);
  const double faulty = TimedLoad(path, "bad-crc:0.02", &retries);

  constexpr int kBlocks = kvn::kFlashPages * 4;
  constexpr int kBlockWrite = (9 + 130 + 2) + 8;  // request and answer bytes
  constexpr int kPageWrite = 11 + 8;
  constexpr int kBlockRead = 11 + 133;
  constexpr int kErase = 11;
  const double bytes = kBlocks * kBlockWrite + kvn::kFlashPages * kPageWrite + kBlocks * kBlockRead + kErase;
  const double waits = (kBlocks + kvn::kFlashPages) * 0.100 + kBlocks * 0.010;
  const double minimum = bytes * 10 / 19200 + waits;
  std::printf("flash_load_time: %.2f s\n", clean);
  std::printf("flash_load_minimum: %.2f s\n", minimum);
  std::printf("flash_load_ratio: %.3f\n", clean / minimum);
  std::printf("flash_load_faulty_time: %.2f s\n", faulty);
  std::printf("flash_load_faulty_retries: %d count\n", retries);
  std::printf("flash_load_faulty_ratio: %.3f\n", faulty / clean);
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / ("kvn-bench-hex-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  HexParse((dir / "full.hex").string());
  FlashLoad((dir / "pages.hex").string());
  std::filesystem::remove_all(dir);
  return 0;
}
