// The link to a controller behind a serial device server in COM port control mode
// (rfc2217://HOST:PORT): the RTU frames travel in a telnet connection over which the link also
// sets the server's baud rate and frame, and purges its input before each request. The telnet work
// is telnet_com_port.h, the socket tcp_connection.h; MakeSerialPort picks this link for a device
// named rfc2217://HOST:PORT.
#pragma once

#include <chrono>
#include <memory>

#include "link/serial_port.h"

namespace kvn {

// How long the server may take to agree to the COM port option and to acknowledge line settings.
inline constexpr std::chrono::milliseconds kComPortAnswerTimeLimit{2000};

std::unique_ptr<SerialPort> MakeRfc2217Port();

}  // namespace kvn
