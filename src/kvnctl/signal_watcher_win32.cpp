#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "kvnctl/failure.h"
#include "kvnctl/signal_watcher.h"

namespace kvn::cli {
namespace {

// Set by the console's control handler, which runs on a thread the system creates; the watcher
// takes it from there. Auto-reset: one wake-up per Ctrl+C.
HANDLE interruptEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  ::SetEvent(interruptEvent);
  return TRUE;
}

}  // namespace

void SignalWatcher::BlockSignals() {
  interruptEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // A parent may have started us with Ctrl+C ignored; the run must still stop cleanly on it.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

SignalWatcher::SignalWatcher(EventQueue& events) : events_(events), thread_([this] { Run(); }) {}

SignalWatcher::~SignalWatcher() {
  stopping_ = true;
  ::SetEvent(interruptEvent);
  thread_.join();
}

void SignalWatcher::Run() {
  bool interrupted = false;
  for (;;) {
    if (::WaitForSingleObject(interruptEvent, INFINITE) != WAIT_OBJECT_0 || stopping_) return;
    // The first Ctrl+C lets the command end cleanly; a second one insists.
    if (interrupted) std::_Exit(kExitInterrupted);
    interrupted = true;
    events_.Push(LinkEvent{LinkEvent::Source::Interrupt, SIGINT, 0, 0, {}});
  }
}

}  // namespace kvn::cli
