// The link to a controller behind a serial device server (raw TCP server mode): the RTU frames
// of the serial line travel unchanged in one TCP connection. POSIX sockets (transport_tcp.cpp) or
// Winsock (transport_tcp_win32.cpp); MakeSerialPort picks it for a device named rtutcp://HOST:PORT.
#pragma once

#include <chrono>
#include <memory>

#include "link/serial_port.h"

namespace kvn {

// How long the connection may take to come up before the host counts as unreachable.
inline constexpr std::chrono::milliseconds kTcpConnectTimeLimit{3000};

std::unique_ptr<SerialPort> MakeTcpPort();

}  // namespace kvn
