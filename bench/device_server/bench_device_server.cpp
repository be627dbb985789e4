// The engine over the three kinds of line, in one run and against the same simulated controller:
// its pseudo-terminal (pty_), the simulator as a device server in raw TCP mode (rtutcp_), and
// ser2net in COM port control mode serving the simulator's pseudo-terminal (rfc2217_):
//   command latency   from placing a command to its first byte arriving at the controller, while
//                     the engine polls every 250 ms
//   status reads/s    back to back (pollInterval 0), the controller answering at once (unpaced)
//                     and at 19200 baud (paced), with the link thread's wake-ups per read
// The lines take turns in short slices, so that a busy machine weighs on all of them alike.
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/commands.h"
#include "link/engine.h"
#include "link/tick_clock.h"
#include "sim/simulator.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_device_server: %s\n", what.c_str());
  std::exit(1);
}

struct Counter : kvn::LinkReceiver {
  std::atomic<long> statusReads{0};
  void post(int code, int flag) override {
    if (flag == 1 && code == kvn::CMD_ReadStatus) ++statusReads;
  }
};

// Context switches of the thread named `name` in this process: each time it ran again.
long ThreadWakeUps(const std::string& name) {
  long switches = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (dirent* entry = readdir(tasks)) {
    const std::string dir = std::string("/proc/self/task/") + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(dir + "/comm"), comm);
    if (comm != name) continue;
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        switches += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  closedir(tasks);
  return switches;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// A loopback port free at the moment of asking: ser2net cannot be told to take any free port.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Listens(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// ser2net in the foreground, serving `device` in COM port control mode on a loopback port.
class Ser2net {
 public:
  explicit Ser2net(const std::string& device) {
    char pattern[] = "/tmp/bench-ser2net-XXXXXX";
    if (!::mkdtemp(pattern)) Fail("no temporary folder");
    folder_ = pattern;
    port_ = FreeLoopbackPort();
    const std::string config = folder_ + "/ser2net.yaml";
    std::ofstream(config) << "connection: &controller\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port_ << "\n"
                          << "  connector: serialdev," << device << ",19200n81,local\n";
    std::vector<std::string> arguments = {SER2NET_PATH, "-n", "-d", "-c", config};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, SER2NET_PATH, nullptr, nullptr, argv.data(), environ) != 0) Fail("ser2net does not start");
    const auto deadline = Clock::now() + 10s;
    while (!Listens(port_) && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
    if (!Listens(port_)) Fail("ser2net does not listen");
  }
  ~Ser2net() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    std::filesystem::remove_all(folder_);
  }
  std::string link() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string folder_;
};

// A simulated controller and the name of the line the engine reaches it by.
struct Controller {
  const char* prefix;
  std::unique_ptr<kvn::sim::Simulator> sim;
  std::unique_ptr<Ser2net> server;
  std::string device;
};

enum class Kind { Pty, RawTcp, ComPortControl };

Controller Start(Kind kind, bool paced) {
  kvn::sim::SimOptions options;
  options.pacing = paced;
  if (kind == Kind::RawTcp) options.tcpListen = "127.0.0.1:0";
  Controller controller{kind == Kind::Pty ? "pty_" : kind == Kind::RawTcp ? "rtutcp_" : "rfc2217_",
                        std::make_unique<kvn::sim::Simulator>(options), nullptr, {}};
  std::string error;
  if (!controller.sim->start(&error)) Fail("simulator: " + error);
  controller.device = controller.sim->devicePath();
  if (kind == Kind::ComPortControl) {
    controller.server = std::make_unique<Ser2net>(controller.device);
    controller.device = controller.server->link();
  }
  return controller;
}

std::vector<Controller> StartAll(bool paced) {
  std::vector<Controller> all;
  for (const Kind kind : {Kind::Pty, Kind::RawTcp, Kind::ComPortControl}) all.push_back(Start(kind, paced));
  return all;
}

// The engine on COM1, which leads to the controller's line, from its start to its first full
// status cycle.
struct Engine {
  kvn::LinkState state;
  kvn::LinkEngine engine{state};
  kvn::TickClock ticks{state};
  Counter counter;

  Engine(Controller& controller, int pollInterval) {
    ::setenv("KVN_COM1", controller.device.c_str(), 1);
    state.pollInterval = pollInterval;
    state.mainWnd.set(&counter);
    const std::size_t logged = controller.sim->log().size();
    ticks.Start();
    engine.Start();
    if (!controller.sim->log().waitForSize(logged + 9, 10s)) Fail(std::string(controller.prefix) + "no first cycle");
  }
  ~Engine() {
    ticks.Stop();
    engine.Stop();
    state.mainWnd.set(nullptr);
  }
};

void CommandLatency(std::vector<Controller>& controllers) {
  std::mt19937 random(7);
  for (Controller& controller : controllers) {
    Engine run(controller, 25);
    std::vector<double> latencies;
    for (int i = 0; i < 150; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3 + random() % 20));
      const auto placed = Clock::now();
      run.state.PlaceCommand(kvn::CMD_SetDOuts);
      const auto sent = [&](const kvn::sim::LoggedRequest& e) { return e.command == "outputs" && e.time >= placed; };
      controller.sim->log().waitUntil(
          [&](const std::vector<kvn::sim::LoggedRequest>& entries) {
            return std::any_of(entries.begin(), entries.end(), sent);
          },
          2s);
      const auto entries = controller.sim->log().entries();
      const auto first = std::find_if(entries.begin(), entries.end(), sent);
      if (first != entries.end()) latencies.push_back(std::chrono::duration<double, std::milli>(first->time - placed).count());
    }
    std::printf("%scommand_latency_median: %.3f ms\n", controller.prefix, Percentile(latencies, 0.5));
    std::printf("%scommand_latency_p99: %.3f ms\n", controller.prefix, Percentile(latencies, 0.99));
  }
}

void StatusReads(std::vector<Controller>& controllers, const char* suffix, int slices, std::chrono::milliseconds slice) {
  std::vector<long> reads(controllers.size(), 0);
  std::vector<long> wakeUps(controllers.size(), 0);
  std::vector<double> seconds(controllers.size(), 0);
  for (int i = 0; i < slices; ++i) {
    for (std::size_t c = 0; c < controllers.size(); ++c) {
      Engine run(controllers[c], 0);
      const long readsBefore = run.counter.statusReads.load();
      const long wakeUpsBefore = ThreadWakeUps("kvn-link");
      const auto start = Clock::now();
      std::this_thread::sleep_for(slice);
      reads[c] += run.counter.statusReads.load() - readsBefore;
      wakeUps[c] += ThreadWakeUps("kvn-link") - wakeUpsBefore;
      seconds[c] += std::chrono::duration<double>(Clock::now() - start).count();
    }
  }
  for (std::size_t c = 0; c < controllers.size(); ++c) {
    const char* prefix = controllers[c].prefix;
    std::printf("%sstatus_reads_per_second%s: %.1f /s\n", prefix, suffix, static_cast<double>(reads[c]) / seconds[c]);
    if (reads[c] > 0) {
      std::printf("%slink_wakeups_per_status_read%s: %.2f\n", prefix, suffix,
                  static_cast<double>(wakeUps[c]) / static_cast<double>(reads[c]));
    }
  }
}

}  // namespace

int main() {
  {
    std::vector<Controller> unpaced = StartAll(false);
    CommandLatency(unpaced);
    StatusReads(unpaced, "", 6, 500ms);
  }
  std::vector<Controller> paced = StartAll(true);
  StatusReads(paced, "_paced", 6, 500ms);
  return 0;
}
