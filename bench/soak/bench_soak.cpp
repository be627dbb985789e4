// Soak: the engine polls the simulated controller over a pseudo-terminal while the simulator
// spoils a share of its answers with every kind of fault it knows. Prints its figures as
// "name: value unit" lines and exits non-zero when a check failed.
//
//   bench_soak [--exchanges N] [--fault-rate R] [--poll-interval TICKS] [--seed S]
//
// What counts: an exchange is one request of the engine, i.e. one (code, 0) report. The
// simulator logs every request it takes, in the same order, with the fault it injected into the
// answer, so exchange k and log entry k are the same exchange. Every faulted exchange must be
// reported as exactly one link error (CMD_ErrorSIO), and every unfaulted one as a success:
//   - silence, bad CRC, another address, exception and a truncated answer fail the check at once
//     or at the time-out;
//   - a late answer comes 1.2 s after the request, after the time-out, so the exchange fails; it
//     then arrives during the 100-tick pause and the purge before the next request drops it, so
//     it must not disturb the next exchange;
//   - garbage bytes, or the request echoed, before an answer shift it, so the exchange fails; were
//     the answer still to pass, that is allowed (counted as survived) as long as the block stored
//     is right.
// Blocks: after each good read the receive buffer must hold exactly the data of the whole answer
// the line delivered, and what the device holds (the device's live values are frozen); after
// each failure the buffer must be as the last good read left it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "link/tick_clock.h"
#include "bench/soak/exchange_monitor.h"
#include "bench/soak/tap_port.h"
#include "link/commands.h"
#include "link/engine.h"
#include "sim/simulator.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kvn::soak::Exchange;

constexpr int kFailurePauseTicks = 100;
// A request goes out once the tick that ends the pause has come; a loaded machine may let a tick
// or two more pass before the engine thread runs.
constexpr long kResumeSlackTicks = 10;
// The longest quiet time of a healthy run is a time-out (1 s) and the pause (1 s).
constexpr auto kHangAfter = 15s;
// Growth of the process beyond the simulator's request log that still counts as none: allocator
// slack, not a leak (a leak of a few bytes per exchange shows as more over thousands of them).
constexpr long kRssSlackKib = 512;
// Under a sanitizer the resident size is mostly shadow memory and freed blocks held back for
// checking, so growth says nothing about the program; leaks are LeakSanitizer's to find there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kRssTellsGrowth = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kRssTellsGrowth = false;
#else
constexpr bool kRssTellsGrowth = true;
#endif
#else
constexpr bool kRssTellsGrowth = true;
#endif
// The simulator's request log keeps its latest 100,000 entries; each exchange is paired with one.
constexpr std::size_t kMostExchanges = 90'000;

struct Options {
  std::size_t exchanges = 1000;
  double faultRate = 0.10;
  int pollInterval = 0;
  std::uint32_t seed = 1;
};

[[noreturn]] void Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--exchanges N] [--fault-rate R] [--poll-interval TICKS] [--seed S]\n", program);
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) Usage(argv[0]);
    const char* value = argv[++i];
    char* end = nullptr;
    if (name == "--exchanges") {
      options.exchanges = std::strtoul(value, &end, 10);
    } else if (name == "--fault-rate") {
      options.faultRate = std::strtod(value, &end);
    } else if (name == "--poll-interval") {
      options.pollInterval = static_cast<int>(std::strtol(value, &end, 10));
    } else if (name == "--seed") {
      options.seed = static_cast<std::uint32_t>(std::strtoul(value, &end, 10));
    } else {
      Usage(argv[0]);
    }
    if (end == value || *end != '\0') Usage(argv[0]);
  }
  if (options.exchanges == 0 || options.exchanges > kMostExchanges || options.faultRate < 0 ||
      options.faultRate > 1) {
    Usage(argv[0]);
  }
  return options;
}

// One rule per fault kind, tried in turn, each taking an equal share of `rate`: the k-th fires
// with share / (1 - (k - 1) * share), the chance that is left once the earlier ones did not.
std::vector<kvn::sim::FaultRule> EvenFaults(double rate) {
  const double share = rate / kvn::sim::kFaultKinds;
  std::vector<kvn::sim::FaultRule> rules;
  for (std::size_t k = 0; k < kvn::sim::kFaultKinds; ++k) {
    kvn::sim::FaultRule rule;
    rule.kind = static_cast<kvn::sim::FaultKind>(k);
    rule.rate = share / (1.0 - static_cast<double>(k) * share);
    rules.push_back(rule);
  }
  return rules;
}

long RssKib() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Exchange k against log entry k.
struct Pairing {
  long unpaired = 0;
  long wrongCommand = 0;
  long unexpectedOutcome = 0;
  long faultsWithoutError = 0;
  long errorsWithoutFault = 0;
  long shiftedSurvived = 0;  // answers behind garbage or an echo that still passed
  long linkErrors = 0;
  kvn::sim::FaultCounts faulted{};
};

void PairOne(const Exchange& exchange, const kvn::sim::LoggedRequest& entry, Pairing& pairing) {
  using kvn::sim::Outcome;
  const kvn::soak::PolledBlock* block = kvn::soak::FindPolledBlock(exchange.code);
  if (block == nullptr || block->simCommand != entry.command) ++pairing.wrongCommand;
  if (entry.outcome == Outcome::Faulted && entry.fault) {
    ++pairing.faulted[static_cast<std::size_t>(*entry.fault)];
    if (exchange.failed) return;
    if (*entry.fault == kvn::sim::FaultKind::Garbage || *entry.fault == kvn::sim::FaultKind::Echo) {
      ++pairing.shiftedSurvived;
    } else {
      ++pairing.faultsWithoutError;
    }
  } else if (entry.outcome == Outcome::Answered) {
    if (exchange.failed) ++pairing.errorsWithoutFault;
  } else {
    ++pairing.unexpectedOutcome;
  }
}

Pairing Pair(const std::vector<Exchange>& exchanges, const std::vector<kvn::sim::LoggedRequest>& entries) {
  Pairing pairing;
  for (const Exchange& exchange : exchanges) pairing.linkErrors += exchange.failed;
  pairing.unpaired = static_cast<long>(entries.size()) - static_cast<long>(exchanges.size());
  if (pairing.unpaired != 0) return pairing;
  for (std::size_t i = 0; i < entries.size(); ++i) PairOne(exchanges[i], entries[i], pairing);
  return pairing;
}

// What one run leaves to be judged.
struct Outcome {
  double seconds = 0;
  long rssStartKib = 0;
  long rssEndKib = 0;
  long requestLogKib = 0;  // growth of the simulator's log over the same stretch
  std::vector<Exchange> exchanges;
  kvn::soak::MonitorFigures seen;
  Pairing pairing;
  kvn::sim::FaultCounts injected{};
  long injectedTotal = 0;
  long kindsMiscounted = 0;
};

Outcome RunSoak(const Options& options) {
  const auto started = Clock::now();
  kvn::sim::SimOptions simOptions;
  simOptions.seed = options.seed;
  simOptions.faults = EvenFaults(options.faultRate);
  kvn::sim::Simulator sim(simOptions);
  std::string error;
  if (!sim.start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    std::exit(1);
  }
  // A device whose answers do not change between reads, so each stored block can be compared with
  // what the device holds; the restart bit is reported by the first read only, so it is cleared.
  sim.device().freezeDrift(true);
  sim.device().setStatusFlags(0);
  ::setenv("KVN_COM1", sim.devicePath().c_str(), 1);

  kvn::LinkState state;
  state.pollInterval = options.pollInterval;
  kvn::soak::LastRead lastRead;
  kvn::TickClock ticker(state);
  kvn::soak::ExchangeMonitor monitor(state, sim, lastRead, ticker, options.exchanges);
  state.mainWnd.set(&monitor);
  kvn::LinkEngine engine(state, [&lastRead] {
    return std::make_unique<kvn::soak::TapPort>(kvn::MakeSerialPort(), lastRead);
  });

  Outcome outcome;
  ticker.Start();
  engine.Start();
  // Memory is compared from the end of a warm-up, when buffers and threads exist.
  const bool warm = monitor.WaitForExchanges(std::max<std::size_t>(options.exchanges / 10, 1), kHangAfter);
  outcome.rssStartKib = RssKib();
  const std::size_t logAtStart = sim.log().size();
  if (!warm || !monitor.WaitForExchanges(options.exchanges, kHangAfter)) {
    std::fprintf(stderr, "no exchange for %lld s: the engine hangs or never opened its port\n",
                 static_cast<long long>(kHangAfter.count()));
    std::printf("soak_hang: 1 flag\nsoak_exchanges: %zu exchanges\n", monitor.exchangeCount());
    std::fflush(stdout);
    std::_Exit(1);  // a hung engine cannot be stopped in order
  }
  outcome.rssEndKib = RssKib();
  outcome.requestLogKib =
      static_cast<long>((sim.log().size() - logAtStart) * sizeof(kvn::sim::LoggedRequest) / 1024);
  engine.Stop();
  ticker.Stop();
  state.mainWnd.set(nullptr);
  sim.stop();
  outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();

  outcome.exchanges = monitor.exchanges();
  outcome.seen = monitor.figures();
  outcome.pairing = Pair(outcome.exchanges, sim.log().entries());
  outcome.injected = sim.faults().injectedCounts();
  for (std::size_t k = 0; k < kvn::sim::kFaultKinds; ++k) {
    outcome.injectedTotal += static_cast<long>(outcome.injected[k]);
    outcome.kindsMiscounted += outcome.injected[k] != outcome.pairing.faulted[k];
  }
  return outcome;
}

void Print(const char* name, double value, const char* unit) { std::printf("soak_%s: %g %s\n", name, value, unit); }

template <typename Count>
void Print(const char* name, Count value, const char* unit) {
  Print(name, static_cast<double>(value), unit);
}

void PrintFigures(const Options& options, const Outcome& run) {
  const kvn::soak::MonitorFigures& seen = run.seen;
  Print("hang", 0, "flag");
  Print("exchanges", run.exchanges.size(), "exchanges");
  Print("duration", run.seconds, "s");
  Print("fault_rate", options.faultRate * 100, "%");
  Print("faults_injected", run.injectedTotal, "faults");
  for (std::size_t k = 0; k < kvn::sim::kFaultKinds; ++k) {
    const std::string name = "faults_" + std::string(kvn::sim::FaultKindName(static_cast<kvn::sim::FaultKind>(k)));
    Print(name.c_str(), run.injected[k], "faults");
  }
  Print("link_errors", run.pairing.linkErrors, "errors");
  Print("faults_without_error", run.pairing.faultsWithoutError, "exchanges");
  Print("errors_without_fault", run.pairing.errorsWithoutFault, "exchanges");
  Print("shifted_survived", run.pairing.shiftedSurvived, "exchanges");
  Print("fault_kinds_miscounted", run.kindsMiscounted, "kinds");
  Print("log_unpaired", run.pairing.unpaired, "exchanges");
  Print("log_wrong_command", run.pairing.wrongCommand, "exchanges");
  Print("log_unexpected_outcome", run.pairing.unexpectedOutcome, "exchanges");
  Print("posts_misordered", seen.misorderedPosts, "posts");
  Print("resumes", seen.resumes, "resumes");
  Print("resume_ticks_min", seen.resumeTicksMin, "ticks");
  Print("resume_ticks_max", seen.resumeTicksMax, "ticks");
  Print("resume_ticks_mean", seen.resumes ? static_cast<double>(seen.resumeTicksSum) / seen.resumes : 0.0, "ticks");
  Print("resumes_not_status", seen.resumesNotStatus, "resumes");
  Print("blocks_checked", seen.blocksChecked, "blocks");
  Print("blocks_wrong", seen.blocksWrong, "blocks");
  Print("buffers_changed_by_error", seen.buffersChangedByError, "blocks");
  Print("rss_start", run.rssStartKib, "KiB");
  Print("rss_end", run.rssEndKib, "KiB");
  Print("rss_growth", run.rssEndKib - run.rssStartKib, "KiB");
  Print("request_log_growth", run.requestLogKib, "KiB");
  Print("rss_checked", kRssTellsGrowth ? 1 : 0, "flag");
}

std::vector<std::string> FailedChecks(const Outcome& run) {
  const kvn::soak::MonitorFigures& seen = run.seen;
  const Pairing& pairing = run.pairing;
  std::vector<std::string> failed;
  auto check = [&failed](bool ok, const char* what) {
    if (!ok) failed.emplace_back(what);
  };
  check(pairing.unpaired == 0, "every request of the engine reached the simulator's log");
  check(pairing.wrongCommand == 0 && pairing.unexpectedOutcome == 0, "the log shows the engine's requests");
  check(seen.misorderedPosts == 0, "each request reported once, then its success or its failure");
  check(pairing.faultsWithoutError == 0 && pairing.errorsWithoutFault == 0,
        "every injected fault is one link error, every unspoiled answer a success");
  check(pairing.linkErrors == run.injectedTotal - pairing.shiftedSurvived, "link errors equal the faults injected");
  check(run.kindsMiscounted == 0, "the simulator's counters match its log");
  // The run may end on a failure, before its pause is over.
  const long lastFailed = !run.exchanges.empty() && run.exchanges.back().failed ? 1 : 0;
  check(seen.resumes + lastFailed == pairing.linkErrors && seen.resumesNotStatus == 0,
        "every failure is followed by a status read");
  check(seen.resumes == 0 || (seen.resumeTicksMin >= kFailurePauseTicks &&
                              seen.resumeTicksMax <= kFailurePauseTicks + kResumeSlackTicks),
        "polling resumes 100 ticks after a failure");
  check(seen.blocksChecked > 0 && seen.blocksWrong == 0, "every stored block is one the device sent and holds");
  check(seen.buffersChangedByError == 0, "a failed exchange stores nothing");
  check(!kRssTellsGrowth || run.rssEndKib - run.rssStartKib <= run.requestLogKib + kRssSlackKib,
        "memory does not grow");
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const Outcome run = RunSoak(options);
  PrintFigures(options, run);
  const std::vector<std::string> failed = FailedChecks(run);
  Print("checks_failed", failed.size(), "checks");
  for (const std::string& what : failed) std::printf("FAILED: %s\n", what.c_str());
  return failed.empty() ? 0 : 1;
}
