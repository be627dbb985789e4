// What ends the simulator program: Ctrl+C or the system asking it to stop (SIGINT and SIGTERM
// on POSIX systems, stop_signal_posix.cpp; the console's control events on Windows,
// stop_signal_win32.cpp).
#pragma once

namespace kvn::sim {

// Before any thread starts: the stop is taken by WaitForStopSignal alone, in any thread.
void CatchStopSignals();
// Blocks until a stop arrives.
void WaitForStopSignal();

}  // namespace kvn::sim
