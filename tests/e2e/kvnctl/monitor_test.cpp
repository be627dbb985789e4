// kvnctl's monitor, stats and --trace against a simulator the test starts in-process: what they
// print agrees with what the simulator saw and spoilt, and the capture decodes in tshark.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "sim/simulator.h"

namespace kvn::test {
namespace {

using Json = nlohmann::json;
using std::chrono::milliseconds;

// Bounds each wait for the simulator's request log to reach a size: 30 seconds, so a stalled
// kvnctl fails the test instead of hanging it.
constexpr milliseconds kLogWait{30000};

// How tshark reads the captures: user link type 147 carries MODBUS RTU frames.
const std::vector<std::string> kTsharkDecode = {"-o", R"x(uat:user_dlts:"User 0 (DLT=147)","mbrtu","0","","0","")x"};

// Splits on '\n' and drops empty lines, so a trailing newline or blank line adds no entry; both
// monitor's JSON lines and tshark's field rows go through it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

class MonitorTest : public ::testing::Test {
 protected:
  // Each test gets its own mkdtemp folder and a started simulator; a failed start stops the test
  // with the simulator's own message.
  void SetUp() override {
    char pattern[] = "/tmp/kvnctl-monitor-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::string error;
    ASSERT_TRUE(simulator.start(&error)) << error;
  }
  // Stopping the simulator before removing the folder ends the device while nothing of the test
  // uses it; the folder goes with any backup or trace written into it.
  void TearDown() override {
    simulator.stop();
    std::filesystem::remove_all(folder_);
  }

  // Puts --port and the simulator's device path before the command, so every kvnctl run in these
  // tests talks to this fixture's simulator.
  std::vector<std::string> On(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port", simulator.devicePath()});
    return arguments;
  }
  // What the simulator actually applied of one fault kind, the figure kvnctl's verdict counts are
  // held against.
  std::uint64_t Injected(sim::FaultKind kind) { return simulator.faults().injected(kind); }

  sim::Simulator simulator;
  std::string folder_;
};

TEST_F(MonitorTest, AnExchangeALineUntilCtrlCThenTheStatistics) {
  // One exception rule for the read-settings request at probability 1.0; the test then expects
  // exactly one exception verdict in the whole run.
  simulator.faults().add(sim::FaultRule{sim::FaultKind::Exception, "read-settings", 1.0, 1});
  ChildProcess monitor(KVNCTL_PATH, On({"monitor", "--json"}));
  // The first cycle, with its failed settings read, then the cycle again.
  ASSERT_TRUE(simulator.log().waitForSize(16, kLogWait));
  // SIGINT is the normal way to end monitor: it must exit 0 and print the statistics as its last
  // line.
  monitor.Signal(SIGINT);
  const ChildResult result = monitor.Wait();
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const std::vector<std::string> lines = Lines(result.out);
  // 16 logged exchanges plus the statistics line give at least 17 lines.
  ASSERT_GE(lines.size(), 17u) << result.out;
  std::uint64_t sequence = 0;
  int exceptions = 0;
  // All lines but the last are exchanges, each with a strictly rising sequence number, all using
  // function 3.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const Json exchange = Json::parse(lines[i]);
    EXPECT_GT(exchange["sequence"].get<std::uint64_t>(), sequence);
    sequence = exchange["sequence"].get<std::uint64_t>();
    EXPECT_EQ(exchange["function"], 3);
    if (exchange["verdict"] == "exception") {
      ++exceptions;
      EXPECT_EQ(exchange["command"], "CMD_ReadSettings");
      EXPECT_EQ(exchange["register"], 0x0100);
      // An exception answer starts with the address byte 0x70 and the function 3 with its high bit
      // set, 0x83.
      EXPECT_EQ(exchange["answer"].get<std::string>().substr(0, 5), "70 83");
    } else {
      EXPECT_EQ(exchange["verdict"], "good") << lines[i];
    }
  }
  EXPECT_EQ(exceptions, 1);
  // The simulator's log counts its requests, so equal counts mean monitor printed each exchange
  // once, none lost or doubled.
  EXPECT_EQ(lines.size() - 1, simulator.log().size()) << "every exchange the controller saw, once";

  const Json statistics = Json::parse(lines.back());
  EXPECT_EQ(statistics["total"]["exchanges"], lines.size() - 1);
  EXPECT_EQ(statistics["total"]["verdicts"]["exception"], 1);
  EXPECT_EQ(statistics["commands"]["CMD_ReadSettings"]["verdicts"]["exception"], 1);
}

TEST_F(MonitorTest, StatsCountWhatTheSimulatorSpoilt) {
  // Four kind:probability rules, so a part of the answers is spoilt at random in four different
  // ways.
  for (const char* rule : {"bad-crc:0.15", "garbage:0.1", "other-address:0.1", "echo:0.1"})
    simulator.faults().add(*sim::ParseFaultRule(rule, nullptr));
  // stats runs three seconds by itself and prints one JSON object; no signal is needed.
  ChildProcess stats(KVNCTL_PATH, On({"stats", "--seconds", "3", "--json"}));
  const ChildResult result = stats.Wait();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Json statistics = Json::parse(result.out);
  const Json& total = statistics["total"];
  // Each spoilt answer must land in exactly the verdict of its fault kind, so each count equals
  // what the simulator injected.
  EXPECT_EQ(total["exchanges"], simulator.log().size());
  EXPECT_EQ(total["verdicts"]["crc"], Injected(sim::FaultKind::BadCrc));
  EXPECT_EQ(total["verdicts"]["garbage"], Injected(sim::FaultKind::Garbage));
  EXPECT_EQ(total["verdicts"]["unexpected_echo"], Injected(sim::FaultKind::Echo));
  EXPECT_EQ(total["verdicts"]["wrong_address"], Injected(sim::FaultKind::OtherAddress));
  // Without at least one injected fault the equalities above could hold as 0 == 0 and prove
  // nothing.
  EXPECT_GT(Injected(sim::FaultKind::BadCrc) + Injected(sim::FaultKind::Garbage), 0u);
  const Json& times = total["response_us"];
  // Response times are positive and ordered min ≤ median ≤ p95 ≤ max.
  EXPECT_GT(times["min"].get<std::int64_t>(), 0);
  EXPECT_LE(times["min"], times["median"]);
  EXPECT_LE(times["median"], times["p95"]);
  EXPECT_LE(times["p95"], times["max"]);
}

// The capture of a restore holds its reads (3) and writes (16); tshark finds every request the
// controller took, in order, with its function, first register and count, and matches the answers.
TEST_F(MonitorTest, ATraceDecodesInTsharkAsModbusRtu) {
  const std::string file = folder_ + "/station.sav";
  const std::string trace = folder_ + "/restore.pcap";
  // The backup gives the restore a file; the log size taken after it leaves only the restore's
  // requests to compare.
  ASSERT_EQ(ChildProcess(KVNCTL_PATH, On({"backup", file})).Wait().exitCode, 0);
  const std::size_t before = simulator.log().size();
  const ChildResult restore = ChildProcess(KVNCTL_PATH, On({"--trace", trace, "restore", file})).Wait();
  ASSERT_EQ(restore.exitCode, 0) << restore.err;

  ASSERT_TRUE(std::filesystem::exists(TSHARK_PATH)) << "tshark is missing; scripts/install-deps installs it";
  // With -T fields and a comma separator tshark prints one row a frame: function code, first
  // register, word count, and the request frame number, which it fills only on an answer it
  // matched to a request.
  std::vector<std::string> arguments = {"-r", trace};
  arguments.insert(arguments.end(), kTsharkDecode.begin(), kTsharkDecode.end());
  for (const char* field : {"-T", "fields", "-E", "separator=,", "-e", "modbus.func_code", "-e", "modbus.reference_num",
                            "-e", "modbus.word_cnt", "-e", "modbus.request_frame"})
    arguments.emplace_back(field);
  const ChildResult decoded = ChildProcess(TSHARK_PATH, arguments).Wait();
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;

  using Request = std::tuple<int, int, int>;  // function, first register, count
  std::vector<Request> requests;
  int answers = 0;
  for (const std::string& line : Lines(decoded.out)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    // getline yields no empty last field, so a request row "3,256,16," splits into three; resize
    // pads it to four with an empty request_frame.
    fields.resize(4);
    ASSERT_FALSE(fields[0].empty()) << "not decoded as MODBUS: " << line;
    if (!fields[3].empty()) {
      ++answers;  // tshark matched it to its request
    } else {
      // Requests carry all three numbers; stoi would throw on an empty field.
      requests.emplace_back(std::stoi(fields[0]), std::stoi(fields[1]), std::stoi(fields[2]));
    }
  }
  const std::vector<sim::LoggedRequest> log = simulator.log().entries();
  std::vector<Request> logged;
  // The simulator's entries from `before` onward, in the order they came, as (function, register,
  // count) to compare with tshark's requests.
  for (std::size_t i = before; i < log.size(); ++i) logged.emplace_back(log[i].function, log[i].firstRegister, log[i].count);
  EXPECT_EQ(requests, logged);
  EXPECT_EQ(answers, static_cast<int>(logged.size()));
  // A restore must write, so at least one request has function 16.
  EXPECT_NE(std::find_if(requests.begin(), requests.end(), [](const Request& r) { return std::get<0>(r) == 16; }),
            requests.end())
      << "the restore's writes";
}

}  // namespace
}  // namespace kvn::test
