// The line a simulator serves: a TCP listener when asked for one, else the system's own kind
// (line_factory_posix.cpp: a pseudo-terminal; line_factory_win32.cpp: a TCP listener on
// loopback, Windows having no pseudo-terminals).
#pragma once

#include <memory>

#include "sim/pty_transport.h"
#include "sim/sim_line.h"

namespace kvn::sim {

std::unique_ptr<SimLine> MakeLine(LineOptions options);

}  // namespace kvn::sim
