// The window's message when the engine could not open its port.
#pragma once

#include <string>

#include "link/serial_port.h"

namespace kvn {

inline constexpr const char* kPortMissingText = "Указанный COM порт не существует!";

// The classic sentence; for a device that exists but cannot be opened a second line says which
// device and why, since the sentence alone would send the user looking for a missing port.
std::string PortFailureText(const PortOpenResult& result);

}  // namespace kvn
