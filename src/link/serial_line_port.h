// The serial line alone, whatever the name: the system's serial port (serial_posix.cpp or
// serial_win32.cpp). MakeSerialPort (port_factory.cpp) chooses between it and a TCP link.
#pragma once

#include <memory>

#include "link/serial_port.h"

namespace kvn {

std::unique_ptr<SerialPort> MakeSerialLinePort();

}  // namespace kvn
