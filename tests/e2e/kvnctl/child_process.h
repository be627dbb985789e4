// Runs a program as a child process with its stdout and stderr collected, for tests that drive a
// command-line tool. The output is read from the start, so a chatty child never blocks on a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kvn::test {

struct ChildResult {
  int exitCode = -1;  // -1: killed because it overran its time, or ended by a signal
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  // Starts program with the arguments; it is killed when it runs longer than limit.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               std::chrono::seconds limit = std::chrono::seconds(120));
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void Signal(int signal) const;
  // Waits for the end and returns what the child printed and its exit code.
  ChildResult Wait();

 private:
  void Collect(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int outPipe_ = -1;
  int errPipe_ = -1;
  ChildResult result_;
  std::thread reader_;
  bool waited_ = false;
};

}  // namespace kvn::test
