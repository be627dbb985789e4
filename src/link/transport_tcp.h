// The link to a controller behind a serial device server (raw TCP server mode): the RTU frames
// of the serial line travel unchanged in one TCP connection (tcp_connection.h: POSIX sockets or
// Winsock). MakeSerialPort picks it for a device named rtutcp://HOST:PORT.
#pragma once

#include <memory>

#include "link/serial_port.h"
#include "link/tcp_connection.h"

namespace kvn {

std::unique_ptr<SerialPort> MakeTcpPort();

}  // namespace kvn
