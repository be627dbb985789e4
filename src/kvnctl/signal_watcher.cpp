#include "kvnctl/signal_watcher.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <utility>

#include "kvnctl/failure.h"

namespace kvn::cli {
namespace {

// SIGUSR1 only wakes the watcher when it is to end.
sigset_t WatchedSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  return signals;
}

}  // namespace

void SignalWatcher::BlockSignals() {
  // A closed stdout then fails the write instead of killing the process in the middle of an
  // exchange, and the engine is stopped as after any other end.
  ::signal(SIGPIPE, SIG_IGN);
  const sigset_t signals = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

SignalWatcher::SignalWatcher(EventQueue& events) : events_(events), thread_([this] { Run(); }) {}

SignalWatcher::~SignalWatcher() {
  stopping_ = true;
  pthread_kill(thread_.native_handle(), SIGUSR1);
  thread_.join();
}

void SignalWatcher::Run() {
  const sigset_t signals = WatchedSignals();
  bool interrupted = false;
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal == SIGUSR1) {
      if (stopping_) return;
      continue;
    }
    // The first Ctrl+C lets the command end cleanly; a second one insists.
    if (interrupted) std::_Exit(kExitInterrupted);
    interrupted = true;
    LinkEvent event;
    event.source = LinkEvent::Source::Interrupt;
    event.code = signal;
    events_.Push(std::move(event));
  }
}

}  // namespace kvn::cli
