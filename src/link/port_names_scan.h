// The steps behind ListSerialPorts and ResolvePortName, split out so that the numbering can be
// checked with invented device lists and directories.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "link/com_number.h"
#include "link/serial_port.h"

namespace kvn::port_names {

// Serial device paths in COM order: ttyUSB*, then ttyACM*, then ttyS*, each group by its number
// (ttyUSB2 before ttyUSB10). Names of no group are dropped.
std::vector<std::string> OrderSerialDevices(std::vector<std::string> devices);

// The serial devices in devDir, in COM order. A ttyS device counts only when ttyClassDir
// (sysfs's tty class) gives it a UART type other than 0: the kernel makes ttyS nodes for
// UARTs that are not there.
std::vector<std::string> ScanSerialDevices(const std::string& devDir, const std::string& ttyClassDir);

// COM1.. for the ordered devices; an override (n -> device) replaces or adds its COMn.
std::vector<PortInfo> NumberPorts(const std::vector<std::string>& ordered,
                                  const std::map<int, std::string>& overrides);

}  // namespace kvn::port_names
