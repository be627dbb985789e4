// kvn5412ds-sim: a simulated KVN5412-27ds controller on a pseudo-terminal, or behind a TCP port
// as a serial device server. Prints the device path (and the link) on one line and serves until
// SIGINT or SIGTERM (Ctrl+C). Windows has no pseudo-terminals: there it listens on TCP, on
// loopback unless --tcp says where.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/build_info.h"
#include "sim/simulator.h"
#include "sim/stop_signal.h"

namespace {

using kvn::sim::SimOptions;

constexpr int kUsageError = 2;

constexpr std::string_view kHelp =
    "Usage: kvn5412ds-sim [OPTION]...\n"
    "Simulates a KVN5412-27ds controller (MODBUS RTU slave) on a pseudo-terminal.\n"
    "Prints the device path to open (and the link, if any) on one line, then serves\n"
    "requests until interrupted.\n"
    "\n"
    "  --address HEX      bus address, 1..F7 (default 70)\n"
    "  --baud RATE        9600 or 19200 (default 19200); sets the frame gap and pacing\n"
    "  --pace             answer only after the request's wire time and send at line speed\n"
    "  --link PATH        also make PATH a symbolic link to the device (removed on exit)\n"
    "  --tcp HOST:PORT    listen there as a serial device server (raw TCP) instead of a\n"
    "                     pseudo-terminal; port 0 takes a free one. Prints rtutcp://HOST:PORT\n"
    "  --seed N           seed of the random numbers (default 1)\n"
    "  --late MS          delay of a late answer in milliseconds (default 1200)\n"
    "  --fault RULE       inject faults; may be repeated. RULE is one of\n"
    "                       KIND[:RATE]             requests the master waits for, with\n"
    "                                               probability RATE (0..1, default 1)\n"
    "                       KIND@COMMAND[:COUNT]    every COMMAND request, or the next COUNT\n"
    "                     KIND: silence bad-crc other-address exception truncated late garbage\n"
    "                       echo\n"
    "                     COMMAND: any status read-settings read-regulation read-calibration\n"
    "                       read-version read-name write-settings write-regulation\n"
    "                       write-calibration write-sn write-address outputs dac drive-power\n"
    "                       reset-alarms reboot calibrate flash-block flash-page flash-read\n"
    "                       flash-erase\n"
    "  --help             show this text\n"
    "  --version          show the version\n";

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base = 10) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::optional<std::uint8_t> ParseAddress(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  const auto value = ParseNumber<unsigned>(text, 16);
  if (!value || *value < 1 || *value > 0xF7) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

// Fills options from the arguments; returns an error text, or nothing when all were good.
std::optional<std::string> ParseArguments(int argc, char** argv, SimOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool takesValue = option == "--address" || option == "--baud" || option == "--link" || option == "--tcp" ||
                            option == "--seed" || option == "--late" || option == "--fault";
    if (option == "--pace") {
      options.pacing = true;
      continue;
    }
    if (!takesValue) return "unknown option " + std::string(option);
    if (i + 1 == argc) return "option " + std::string(option) + " needs a value";
    const std::string_view value = argv[++i];
    const std::string bad = "bad value for " + std::string(option) + ": " + std::string(value);
    if (option == "--address") {
      const auto address = ParseAddress(value);
      if (!address) return bad + " (a hexadecimal address from 1 to F7)";
      options.address = *address;
    } else if (option == "--baud") {
      const auto baud = ParseNumber<int>(value);
      if (baud != 9600 && baud != 19200) return bad + " (9600 or 19200)";
      options.baud = *baud;
    } else if (option == "--link") {
      options.linkPath = value;
    } else if (option == "--tcp") {
      options.tcpListen = value;
    } else if (option == "--seed") {
      const auto seed = ParseNumber<std::uint32_t>(value);
      if (!seed) return bad;
      options.seed = *seed;
    } else if (option == "--late") {
      const auto late = ParseNumber<int>(value);
      if (!late || *late < 0) return bad;
      options.lateDelay = std::chrono::milliseconds(*late);
    } else {
      std::string why;
      const auto rule = kvn::sim::ParseFaultRule(value, &why);
      if (!rule) return bad + " (" + why + ")";
      options.faults.push_back(*rule);
    }
  }
  return std::nullopt;
}

void PrintFaultCounts(const kvn::sim::FaultPlan& faults) {
  const auto counts = faults.injectedCounts();
  std::string line;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    line += (line.empty() ? "" : ", ") +
            std::string(kvn::sim::FaultKindName(static_cast<kvn::sim::FaultKind>(i))) + " " +
            std::to_string(counts[i]);
  }
  if (!line.empty()) std::cerr << "kvn5412ds-sim: faults injected: " << line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help") {
      std::cout << kHelp;
      return 0;
    }
    if (std::string_view(argv[i]) == "--version") {
      std::cout << "kvn5412ds-sim " << kvn::kToolVersion << '\n';
      return 0;
    }
  }
  SimOptions options;
  if (const auto error = ParseArguments(argc, argv, options)) {
    std::cerr << "kvn5412ds-sim: " << *error << " (see --help)\n";
    return kUsageError;
  }
  if (!options.tcpListen.empty() && !options.linkPath.empty()) {
    std::cerr << "kvn5412ds-sim: --link makes a link to a pseudo-terminal, which --tcp does not make (see --help)\n";
    return kUsageError;
  }
  kvn::sim::CatchStopSignals();

  kvn::sim::Simulator simulator(options);
  std::string error;
  if (!simulator.start(&error)) {
    std::cerr << "kvn5412ds-sim: " << error << '\n';
    return 1;
  }
  std::cout << simulator.devicePath();
  if (!simulator.linkPath().empty()) std::cout << ' ' << simulator.linkPath();
  std::cout << std::endl;

  kvn::sim::WaitForStopSignal();
  simulator.stop();
  PrintFaultCounts(simulator.faults());
  return 0;
}
