// The line settings the Win32 port applies, split out so they can be checked without a device.
#pragma once

#include <windows.h>

namespace kvn {

// From the settings the port had: 9600 baud when asked for 9600, else 19200; 8N1; binary, with
// nothing that changes or drops data bytes (XON/XOFF, parity replacement, NUL stripping, abort
// on error). Hardware handshake and the DTR and RTS lines stay as they were.
DCB LineSettingsFor(const DCB& saved, int baud);

}  // namespace kvn
