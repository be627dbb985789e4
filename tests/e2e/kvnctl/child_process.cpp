/*
 * Starts a program with posix_spawn, sends its stdout and stderr into two close-on-exec pipes, and
 * reads both on a reader thread from the start. The reader runs until the child has closed both
 * pipes, and it kills the child once the time limit passes. Wait joins that thread before it reaps
 * the child with waitpid, so the output is complete by the time the exit code is taken. The
 * destructor kills a child that nobody waited for, then waits for it.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace kvn::test {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  return {fds[0], fds[1]};
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::seconds limit) {
  const Pipe out = MakePipe();
  const Pipe err = MakePipe();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out.write);
  ::close(err.write);
  // Collect ends only when both read ends report end of file, and that needs the parent's write
  // ends closed just above.
  outPipe_ = out.read;
  errPipe_ = err.read;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  reader_ = std::thread([this, deadline] { Collect(deadline); });
}

ChildProcess::~ChildProcess() {
  if (!waited_) {
    Signal(SIGKILL);
    Wait();
  }
}

void ChildProcess::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

// Reads both pipes until the child has closed them; kills a child that overruns its time.
void ChildProcess::Collect(std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{outPipe_, POLLIN, 0}, {errPipe_, POLLIN, 0}};
  std::string* texts[2] = {&result_.out, &result_.err};
  bool killed = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !killed) {
      Signal(SIGKILL);
      killed = true;
    }
    // Before the kill, poll sleeps until the deadline, but for at least 1 ms. After the kill it
    // sleeps in 1 s slices until the killed child's pipes close.
    if (::poll(fds, 2, killed ? 1000 : static_cast<int>(std::max<long long>(left.count(), 1))) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // A read of zero bytes (end of file) or a read error other than EINTR closes that pipe. Its
      // fd becomes -1, so both poll and this loop skip it from then on.
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
}

ChildResult ChildProcess::Wait() {
  if (waited_) return result_;
  waited_ = true;
  if (reader_.joinable()) reader_.join();
  int status = 0;
  if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status))
    result_.exitCode = WEXITSTATUS(status);
  return result_;
}

}  // namespace kvn::test
