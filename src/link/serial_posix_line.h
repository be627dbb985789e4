// The line settings the POSIX port applies, split out so they can be checked without a device.
#pragma once

#include <termios.h>

#include "link/serial_line_port.h"

namespace kvn {

// From the settings the port had: 9600 baud when asked for 9600, else 19200; 8N1; raw binary
// input and output. Hardware flow control (CRTSCTS) and hang-up on close (HUPCL) stay as they were.
termios LineSettingsFor(const termios& saved, int baud);

}  // namespace kvn
