// What the window and kvnctl say when the engine could not open its port: the reason first, then
// the port and its device, and what to do about it.
#pragma once

#include <string>

#include "link/serial_port.h"

namespace kvn {

inline constexpr const char* kPortMissingText = "Указанный COM порт не существует!";

// A device this user may not open: either joining the device's group lets them in, or the group
// has no access at all (a root-only 0600 device) and the device itself must be opened up.
enum class PermissionRemedy { JoinGroup, OpenUpDevice, Unknown };
PermissionRemedy PermissionRemedyFor(const PortOpenResult& result);

// The system's reason in Russian, from its errno value; "системная ошибка N" for the rare rest.
std::string SystemErrorText(int systemError);

// The window's message: the reason on the first line ("Указанный COM порт не существует!" for a
// missing port), then "COM3 (/dev/ttyUSB0): ..." with the details and the advice.
std::string PortFailureText(const PortOpenResult& result);

// kvnctl's one line, in English; port is the name the user gave.
std::string PortFailureCliText(const std::string& port, const PortOpenResult& result);

}  // namespace kvn
