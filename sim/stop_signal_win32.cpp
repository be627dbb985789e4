#include "sim/stop_signal.h"

#include <windows.h>

namespace kvn::sim {
namespace {

HANDLE stopEvent = nullptr;

// Runs in a thread of the system's own; the program's main thread does the stopping.
BOOL WINAPI OnConsoleControl(DWORD) {
  ::SetEvent(stopEvent);
  return TRUE;
}

}  // namespace

void CatchStopSignals() {
  stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void WaitForStopSignal() { ::WaitForSingleObject(stopEvent, INFINITE); }

}  // namespace kvn::sim
