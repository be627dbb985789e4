// The kvn5412ds-sim program: option errors, its one-line start report, serving, and the
// clean end on SIGTERM.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "line_client.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace kvn::sim::test {
namespace {

// A spawned simulator: its pid and the parent's read ends of its stdout and stderr pipes. -1 marks
// a value never set.
struct Program {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Runs KVN_SIM_PROGRAM with the given arguments, with stdout and stderr redirected into pipes. If
// a pipe cannot be made, it returns a Program with pid -1, which the tests' ASSERT_GT rejects.
Program Spawn(std::vector<std::string> args) {
  args.insert(args.begin(), KVN_SIM_PROGRAM);
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child closes its copies of the read ends. Only the child's write ends then remain open, so
  // the parent sees end of stream when the child exits.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::vector<char*> argv;
  // argv points into the strings of args, which stay alive until after posix_spawn returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Program program;
  // A failed spawn is marked with pid -1, so the callers' ASSERT_GT(pid, 0) stops the test.
  if (posix_spawn(&program.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    program.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // The parent has already closed its write ends. Without that, Read would never see end of file.
  program.out = out[0];
  program.err = err[0];
  return program;
}

// Reads until the stream ends, or until the first line break when `oneLine` is set.
std::string Read(int fd, bool oneLine = false) {
  // Reads one byte at a time, each read waiting up to kAnswerWait. It stops on end of file, a read
  // error or a wait with no byte, so a silent child costs one wait. Reading single bytes keeps
  // oneLine from consuming anything past the newline.
  std::string text;
  char c = 0;
  while (true) {
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, static_cast<int>(kAnswerWait.count())) <= 0 || ::read(fd, &c, 1) != 1) break;
    text += c;
    if (oneLine && c == '\n') break;
  }
  return text;
}

// Blocks until the child exits, then closes both pipes. A death by signal gives -1, so an exit
// code of 0 after SIGTERM means the program handled the signal and exited normally.
int ExitCode(const Program& program) {
  int status = 0;
  ::waitpid(program.pid, &status, 0);
  ::close(program.out);
  ::close(program.err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class BadOption : public ::testing::TestWithParam<std::vector<std::string>> {};

// Each bad option must leave stdout empty, exit with code 2 and write exactly one stderr line
// starting with the program's name.
TEST_P(BadOption, EndsWithOneLineAndCode2) {
  const Program program = Spawn(GetParam());
  ASSERT_GT(program.pid, 0);
  const std::string out = Read(program.out);
  const std::string err = Read(program.err);
  EXPECT_EQ(ExitCode(program), 2);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.rfind("kvn5412ds-sim: ", 0), 0U) << err;
}

// --address is read as hex (21 answers requests for 0x21), and 0 and F8 are refused values. --tcp
// and --link together are refused, and late@status:0 fails as it does in the fault-rule parser.
INSTANTIATE_TEST_SUITE_P(Options, BadOption,
                         ::testing::Values(std::vector<std::string>{"--baud", "4800"},
                                           std::vector<std::string>{"--address", "F8"},
                                           std::vector<std::string>{"--address", "0"},
                                           std::vector<std::string>{"--address", "7g"},
                                           std::vector<std::string>{"--fault", "noise"},
                                           std::vector<std::string>{"--fault", "late@status:0"},
                                           std::vector<std::string>{"--seed", "-1"},
                                           std::vector<std::string>{"--late"},
                                           std::vector<std::string>{"--tcp", "127.0.0.1:0", "--link", "x"},
                                           std::vector<std::string>{"--frobnicate"}));

TEST(Program, HelpExplainsTheOptions) {
  const Program program = Spawn({"--help"});
  ASSERT_GT(program.pid, 0);
  const std::string out = Read(program.out);
  EXPECT_EQ(ExitCode(program), 0);
  for (const char* option : {"--address", "--baud", "--pace", "--link", "--tcp", "--seed", "--fault"}) {
    EXPECT_NE(out.find(option), std::string::npos) << option;
  }
}

// --version wins over other options given before it, printing the name and version and exiting
// with code 0.
TEST(Program, VersionIsTheTools) {
  const Program program = Spawn({"--seed", "3", "--version"});
  ASSERT_GT(program.pid, 0);
  EXPECT_EQ(Read(program.out), "kvn5412ds-sim 1.3\n");
  EXPECT_EQ(ExitCode(program), 0);
}

TEST(Program, ServesOnItsLinkUntilTerminated) {
  // The process id makes the link path differ between concurrent test runs.
  const std::string link = ::testing::TempDir() + "kvn-sim-cli-" + std::to_string(::getpid());
  const Program program =
      Spawn({"--address", "21", "--link", link, "--seed", "3", "--fault", "silence@status:1"});
  ASSERT_GT(program.pid, 0);
  // Stops at the first newline, the start report "device link", without waiting for output that
  // comes later.
  std::istringstream started(Read(program.out, true));
  std::string device;
  std::string reportedLink;
  started >> device >> reportedLink;
  EXPECT_EQ(reportedLink, link);
  EXPECT_EQ(std::filesystem::read_symlink(link), device);
  {
    LineClient client(link);
    ASSERT_TRUE(client.isOpen());
    // The fault rule silences only the first status request. The 121 bytes are address, function
    // and byte count, then 116 data bytes (58 registers) and two CRC bytes.
    EXPECT_TRUE(client.exchange(ReadRequest(0x21, 0, 58), 121, kSilenceWait).empty());
    const Bytes answer = client.exchange(ReadRequest(0x21, 0, 58), 121);
    EXPECT_EQ(answer.size(), 121U);
    EXPECT_TRUE(HasGoodCrc(answer));
  }
  ::kill(program.pid, SIGTERM);
  // Reading stderr to its end waits for the child to close it as it exits.
  const std::string err = Read(program.err);
  EXPECT_EQ(ExitCode(program), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  // stderr must report the single silence the fault rule caused.
  EXPECT_NE(err.find("silence 1"), std::string::npos) << err;
}

// A master's connection to the simulator's TCP port on the loopback; -1 when refused.
int ConnectToLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

// The request out, then whatever arrives within the wait, up to n bytes.
Bytes ExchangeOver(int fd, const Bytes& request, std::size_t n, milliseconds wait) {
  EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  Bytes answer(n);
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (got < n) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd in{fd, POLLIN, 0};
    // The remaining time is recomputed on every pass, so the total never exceeds wait. Timeout,
    // peer close or error all end the loop with what has arrived so far.
    if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t count = ::recv(fd, answer.data() + got, n - got, 0);
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  answer.resize(got);
  return answer;
}

TEST(Program, ListensOnTcpPrintsItsLinkAndServesOneMasterAfterAnother) {
  // Port 0 lets the system choose a free port, which the program prints on its first stdout line.
  const Program program = Spawn({"--tcp", "127.0.0.1:0", "--address", "21", "--fault", "silence@status:1"});
  ASSERT_GT(program.pid, 0);
  std::string device = Read(program.out, true);
  ASSERT_EQ(device.rfind("rtutcp://127.0.0.1:", 0), 0U) << device;
  // stoi stops at the trailing newline, leaving just the port number.
  const int port = std::stoi(device.substr(std::string("rtutcp://127.0.0.1:").size()));
  ASSERT_GT(port, 0);
  // Two masters connect one after another. Only the first sees the silence, showing that the
  // rule's count carries over between connections and that the server accepts a new master after
  // the previous one closes.
  for (const bool first : {true, false}) {
    const int fd = ConnectToLoopback(port);
    ASSERT_GE(fd, 0);
    if (first) {
      EXPECT_TRUE(ExchangeOver(fd, ReadRequest(0x21, 0, 58), 121, kSilenceWait).empty());
    }
    const Bytes answer = ExchangeOver(fd, ReadRequest(0x21, 0, 58), 121, kAnswerWait);
    EXPECT_EQ(answer.size(), 121U);
    EXPECT_TRUE(HasGoodCrc(answer));
    ::close(fd);
  }
  ::kill(program.pid, SIGTERM);
  const std::string err = Read(program.err);
  EXPECT_EQ(ExitCode(program), 0);
  EXPECT_NE(err.find("silence 1"), std::string::npos) << err;
}

}  // namespace
}  // namespace kvn::sim::test
