// Port names on Windows: "COMn" is the system's own port of that number, unless KVN_COM<n> names
// another device (a virtual port such as "\\.\CNCA0", or rtutcp://HOST:PORT); the list is what
// the system's DOS device names hold.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "link/com_number.h"
#include "link/serial_port.h"
#include "link/tcp_address.h"

namespace kvn {
namespace {

constexpr std::string_view kOverridePrefix = "KVN_";  // KVN_COM<n> names the device of COMn
constexpr std::string_view kDeviceNamespace = "\\\\";
constexpr DWORD kFirstListSize = 64 * 1024;
constexpr DWORD kLargestListSize = 4 * 1024 * 1024;

// Every DOS device name, each ended by a NUL; empty when the system gives none.
std::vector<char> DosDeviceNames() {
  std::vector<char> names(kFirstListSize);
  while (names.size() <= kLargestListSize) {
    const DWORD length = ::QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
    if (length > 0) {
      names.resize(length);
      return names;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    names.resize(names.size() * 2);
  }
  return {};
}

// The device a DOS name stands for ("\Device\Serial0"), or the name itself when the system does
// not say.
std::string TargetOf(const std::string& name) {
  char target[MAX_PATH] = {};
  if (::QueryDosDeviceA(name.c_str(), target, sizeof target) == 0) return name;
  return target;
}

}  // namespace

std::vector<PortInfo> ListSerialPorts() {
  using port_names::ComNumber;
  const std::vector<char> names = DosDeviceNames();
  std::vector<PortInfo> ports;
  for (std::size_t at = 0; at < names.size() && names[at] != '\0';) {
    const std::string name(&names[at]);
    at += name.size() + 1;
    const int number = ComNumber(name);
    if (number > 0) ports.push_back({number, name, TargetOf(name)});
  }
  std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) { return a.number < b.number; });
  return ports;
}

std::string ResolvePortName(const std::string& name) {
  if (name.starts_with(kDeviceNamespace) || IsTcpDeviceName(name)) return name;
  if (port_names::ComNumber(name) == 0) return {};
  const std::string variable = std::string(kOverridePrefix) + name;
  if (const char* device = std::getenv(variable.c_str()); device != nullptr && *device != '\0') return device;
  return name;
}

void NamePortDevice(int number, const std::string& device) {
  const std::string variable = std::string(kOverridePrefix) + "COM" + std::to_string(number);
  ::_putenv_s(variable.c_str(), device.c_str());
}

}  // namespace kvn
