// The exchange records of the engine over the real serial code against the simulated controller:
// each injected fault is one record with its verdict and the bytes that came, and the statistics
// count what the simulator says it spoilt.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "link/commands.h"
#include "link/engine.h"
#include "link/exchange_log.h"
#include "link/link_statistics.h"
#include "present/exchange_decode.h"
#include "sim/simulator.h"
#include "tests/support/link_harness.h"

namespace kvn::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kStatusAnswer = 5 + 2 * 0x3A;  // the status read's whole answer

class ExchangeRecordsSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SimOptions options;
    options.pacing = paced;  // answers after the request's wire time, at line speed
    options.lateDelay = 1100ms;
    sim = std::make_unique<sim::Simulator>(options);
    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    setenv("KVN_COM1", sim->devicePath().c_str(), 1);
    state.mainWnd.set(&mainWnd);
    state.exchangeLog = &log;
  }
  void TearDown() override {
    engine.Stop();
    state.SwapExchangeLog(nullptr);
    if (sim) sim->stop();
    unsetenv("KVN_COM1");
  }
  std::vector<ExchangeRecord> Drained() {
    std::vector<ExchangeRecord> records;
    log.Drain(records);
    return records;
  }

  bool paced = true;
  std::unique_ptr<sim::Simulator> sim;
  LinkState state;
  LinkEngine engine{state};
  Recorder mainWnd;
  ExchangeLog log{8192};
};

TEST_F(ExchangeRecordsSimTest, EachInjectedFaultIsOneRecordWithItsVerdictAndTheBytesThatCame) {
  TickDriver ticks{state};
  ticks.Started([this] { ASSERT_TRUE(engine.Start()); });
  ticks.Tick(20);
  const std::vector<ExchangeRecord> cycle = Drained();
  ASSERT_EQ(cycle.size(), 9u);
  for (const ExchangeRecord& record : cycle) {
    EXPECT_EQ(record.verdict, ExchangeVerdict::Good);
    // At 19200 baud an answer of n bytes takes n * 0.52 ms on the line.
    EXPECT_GE(record.responseMicros, static_cast<std::int64_t>(record.answerLength) * 520 * 9 / 10);
  }

  struct Case {
    std::string_view kind;
    ExchangeVerdict verdict;
  };
  const Case cases[] = {
      {"silence", ExchangeVerdict::NoAnswer},    {"bad-crc", ExchangeVerdict::Crc},
      {"other-address", ExchangeVerdict::WrongAddress}, {"exception", ExchangeVerdict::Exception},
      {"truncated", ExchangeVerdict::Short},     {"late", ExchangeVerdict::NoAnswer},
      {"garbage", ExchangeVerdict::Garbage},     {"echo", ExchangeVerdict::UnexpectedEcho},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    sim->faults().add(*sim::ParseFaultRule(std::string(c.kind) + "@status:1", nullptr));
    ticks.Tick(state.DelayTicks());
    const std::vector<ExchangeRecord> records = Drained();
    ASSERT_EQ(records.size(), 1u);
    const ExchangeRecord& record = records[0];
    EXPECT_EQ(record.command, CMD_ReadStatus);
    EXPECT_EQ(record.verdict, c.verdict);
    EXPECT_EQ(VerdictFor(static_cast<AnswerFault>(state.lastFailureFault.load())), c.verdict);
    EXPECT_EQ(record.answerLength, state.lastFailureBytes.load()) << "what came is kept";
    const std::uint8_t* answer = record.answer.data();
    switch (c.verdict) {
      case ExchangeVerdict::NoAnswer:
        EXPECT_EQ(record.answerLength, 0u);
        EXPECT_EQ(record.responseMicros, -1);
        break;
      case ExchangeVerdict::Crc: {
        EXPECT_EQ(record.answerLength, kStatusAnswer);
        const auto crc = AnswerCrcMismatch(record);
        ASSERT_TRUE(crc);
        EXPECT_NE(crc->expected, crc->received);
        break;
      }
      case ExchangeVerdict::WrongAddress:
        EXPECT_NE(answer[0], 0x70);
        EXPECT_EQ(record.detail, answer[0]);
        break;
      case ExchangeVerdict::Exception:
        EXPECT_EQ(answer[1], 0x83);
        EXPECT_EQ(record.detail, answer[2]);
        break;
      case ExchangeVerdict::Short:
        EXPECT_GT(record.answerLength, 0u);
        EXPECT_LT(record.answerLength, kStatusAnswer);
        EXPECT_EQ(answer[0], 0x70);
        break;
      case ExchangeVerdict::UnexpectedEcho:
        EXPECT_EQ(record.answerLength, kStatusAnswer);
        ASSERT_EQ(record.requestLength, 8u);
        EXPECT_TRUE(std::equal(record.request.begin(), record.request.begin() + 8, record.answer.begin()))
            << "the request came back first";
        break;
      default:
        EXPECT_GT(record.answerLength, 0u);
        EXPECT_NE(answer[0], 0x70);
    }
    if (record.answerLength > 0) {
      EXPECT_GT(record.responseMicros, 0);
    }
    // The ticks run faster than the line: what the engine left unread (a late answer, the last
    // bytes of an answer behind garbage or an echo) must pass before the next request.
    if (c.kind == "late" || c.kind == "garbage" || c.kind == "echo") std::this_thread::sleep_for(300ms);
    ticks.Tick(100);  // the pause, then status and the four block reads again
    ticks.Tick(state.DelayTicks());
    Drained();
  }
}

// Unpaced, so that many exchanges take little time. A short answer (an exception, a truncated
// one) keeps the engine reading for the whole time-out, so those come more rarely.
class FaultStatisticsSimTest : public ExchangeRecordsSimTest {
 protected:
  FaultStatisticsSimTest() { paced = false; }
};

// Many exchanges with faults at random: the statistics count exactly what the simulator spoilt,
// and every exchange the simulator saw.
TEST_F(FaultStatisticsSimTest, TheStatisticsCountWhatTheSimulatorSpoilt) {
  for (const char* rule :
       {"bad-crc:0.1", "other-address:0.05", "exception:0.02", "truncated:0.02", "garbage:0.05", "echo:0.05"})
    sim->faults().add(*sim::ParseFaultRule(rule, nullptr));
  state.pollInterval = 0;
  // Ticks as fast as the engine takes them, so that the pause after each failure is short.
  std::atomic<bool> ticking{true};
  std::thread ticker([&] {
    while (ticking) {
      state.Tick();
      std::this_thread::sleep_for(50us);
    }
  });
  ASSERT_TRUE(engine.Start());
  LinkStatistics statistics;
  std::uint64_t seen = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (seen < 150 && std::chrono::steady_clock::now() < deadline) {
    for (const ExchangeRecord& record : Drained()) {
      statistics.Add(record);
      ++seen;
    }
    std::this_thread::sleep_for(5ms);
  }
  engine.Stop();
  ticking = false;
  ticker.join();
  for (const ExchangeRecord& record : Drained()) statistics.Add(record);
  ASSERT_GE(seen, 150u) << "too few exchanges in time";

  const LinkFigures total = statistics.Total();
  auto count = [&](ExchangeVerdict verdict) { return total.byVerdict[static_cast<std::size_t>(verdict)]; };
  EXPECT_EQ(total.exchanges, sim->log().size());
  EXPECT_EQ(count(ExchangeVerdict::Crc), sim->faults().injected(sim::FaultKind::BadCrc));
  EXPECT_EQ(count(ExchangeVerdict::WrongAddress), sim->faults().injected(sim::FaultKind::OtherAddress));
  EXPECT_EQ(count(ExchangeVerdict::Exception), sim->faults().injected(sim::FaultKind::Exception));
  EXPECT_EQ(count(ExchangeVerdict::Short), sim->faults().injected(sim::FaultKind::Truncated));
  EXPECT_EQ(count(ExchangeVerdict::Garbage), sim->faults().injected(sim::FaultKind::Garbage));
  EXPECT_EQ(count(ExchangeVerdict::UnexpectedEcho), sim->faults().injected(sim::FaultKind::Echo));
  EXPECT_EQ(count(ExchangeVerdict::NoAnswer), 0u);
  std::uint64_t spoilt = 0;
  for (std::uint64_t n : sim->faults().injectedCounts()) spoilt += n;
  EXPECT_GT(spoilt, 0u);
  EXPECT_EQ(total.good, total.exchanges - spoilt);
  EXPECT_EQ(log.Dropped(), 0u);

  ASSERT_TRUE(total.times);
  EXPECT_GT(total.times->min, 0);
  EXPECT_LE(total.times->min, total.times->median);
  EXPECT_LE(total.times->median, total.times->p95);
  EXPECT_LE(total.times->p95, total.times->max);
}

}  // namespace
}  // namespace kvn::test
