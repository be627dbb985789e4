/*
 * Maps COMn names to Linux serial devices. It scans /dev for ttyUSB, ttyACM and ttyS nodes,
 * keeping a ttyS only when sysfs reports a nonzero UART type, and orders them by group, then by
 * number. They are numbered from COM1, and KVN_COM<n> environment variables replace or add
 * entries. ListSerialPorts and ResolvePortName rescan on every call, so the numbering follows
 * whatever is present at that moment.
 */
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>

#include "link/port_names_scan.h"
#include "link/serial_port.h"
#include "link/tcp_address.h"

namespace kvn {
namespace port_names {
namespace {

constexpr char kDevDir[] = "/dev";
constexpr char kTtyClassDir[] = "/sys/class/tty";
constexpr std::string_view kOverridePrefix = "KVN_";  // KVN_COM<n> names the device of COMn

// The device groups in COM order: USB adapters, USB modems (CDC ACM), on-board UARTs.
constexpr std::array<std::string_view, 3> kGroups = {"ttyUSB", "ttyACM", "ttyS"};
constexpr std::size_t kOnBoardGroup = 2;

struct DeviceKey {
  std::size_t group;
  unsigned long number;
};

// The whole view must be decimal digits. An empty view, trailing characters or an overflowing
// value all give nullopt.
std::optional<unsigned long> DecimalNumber(std::string_view digits) {
  unsigned long value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "ttyUSB10" gives {0, 10}. A bare "ttyS" or a name like "ttySAC0" fails the number check and
// belongs to no group.
std::optional<DeviceKey> KeyOf(std::string_view baseName) {
  for (std::size_t group = 0; group < kGroups.size(); ++group) {
    if (!baseName.starts_with(kGroups[group])) continue;
    if (const auto number = DecimalNumber(baseName.substr(kGroups[group].size()))) return DeviceKey{group, *number};
  }
  return std::nullopt;
}

// A missing or unreadable type file counts as no UART, so that ttyS is left out.
bool HasRealUart(const std::string& ttyClassDir, std::string_view baseName) {
  std::ifstream typeFile(ttyClassDir + "/" + std::string(baseName) + "/type");
  int uartType = 0;
  return static_cast<bool>(typeFile >> uartType) && uartType != 0;
}

// For example, KVN_COM3=/dev/ttyX gives overrides[3]. Variables whose name part ComNumber maps to
// no positive number, or whose value is empty, are skipped.
std::map<int, std::string> OverridesFromEnvironment() {
  std::map<int, std::string> overrides;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::size_t equals = variable.find('=');
    if (!variable.starts_with(kOverridePrefix) || equals == std::string_view::npos) continue;
    const int number = ComNumber(variable.substr(kOverridePrefix.size(), equals - kOverridePrefix.size()));
    const std::string_view device = variable.substr(equals + 1);
    if (number > 0 && !device.empty()) overrides[number] = std::string(device);
  }
  return overrides;
}

}  // namespace

std::vector<std::string> OrderSerialDevices(std::vector<std::string> devices) {
  // Unkeyed paths are removed first, so the comparator's *KeyOf never dereferences an empty
  // optional. The full path breaks ties, for instance between ttyUSB01 and ttyUSB1, which share
  // number 1.
  std::erase_if(devices, [](const std::string& path) { return !KeyOf(BaseName(path)); });
  std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
    const DeviceKey keyA = *KeyOf(BaseName(a));
    const DeviceKey keyB = *KeyOf(BaseName(b));
    return std::tie(keyA.group, keyA.number, a) < std::tie(keyB.group, keyB.number, b);
  });
  return devices;
}

std::vector<std::string> ScanSerialDevices(const std::string& devDir, const std::string& ttyClassDir) {
  std::vector<std::string> devices;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(devDir, error)) {
    const std::string baseName = entry.path().filename().string();
    const auto key = KeyOf(baseName);
    // The error_code form of the iterator turns a missing directory into an empty scan instead of
    // an exception.
    if (!key || (key->group == kOnBoardGroup && !HasRealUart(ttyClassDir, baseName))) continue;
    devices.push_back(devDir + "/" + baseName);
  }
  return OrderSerialDevices(std::move(devices));
}

std::vector<PortInfo> NumberPorts(const std::vector<std::string>& ordered,
                                  const std::map<int, std::string>& overrides) {
  std::map<int, std::string> devices = overrides;
  // An override keeps its number, and the device it displaces is not moved along. With ordered [A,
  // B] and override {1: X}, the result is COM1 = X, COM2 = B, and A is not listed. An override
  // such as {5: X} adds COM5 and leaves a gap.
  for (std::size_t i = 0; i < ordered.size(); ++i) devices.try_emplace(static_cast<int>(i) + 1, ordered[i]);
  std::vector<PortInfo> ports;
  for (const auto& [number, device] : devices) ports.push_back({number, "COM" + std::to_string(number), device});
  return ports;
}

}  // namespace port_names

std::vector<PortInfo> ListSerialPorts() {
  using namespace port_names;
  std::vector<PortInfo> ports = NumberPorts(ScanSerialDevices(kDevDir, kTtyClassDir), OverridesFromEnvironment());
  // An override may name a device that is not there (an unplugged adapter, a closed pty). A TCP
  // link is listed as it is: whether its device server answers shows only when it is opened.
  std::erase_if(ports, [](const PortInfo& port) {
    std::error_code error;
    return !IsTcpDeviceName(port.device) && !std::filesystem::exists(port.device, error);
  });
  return ports;
}

std::string ResolvePortName(const std::string& name) {
  using namespace port_names;
  // Paths and TCP names pass through unchanged. Any other name that is not COMn resolves to
  // nothing.
  if (name.starts_with('/') || IsTcpDeviceName(name)) return name;
  const int number = ComNumber(name);
  if (number == 0) return {};
  const std::string variable = std::string(kOverridePrefix) + name;
  if (const char* device = std::getenv(variable.c_str()); device != nullptr && *device != '\0') return device;
  const std::vector<std::string> devices = ScanSerialDevices(kDevDir, kTtyClassDir);
  // COMn without an override takes the n-th scanned device, as NumberPorts numbers it. A number
  // past the end of the list gives an empty string.
  return static_cast<std::size_t>(number) <= devices.size() ? devices[number - 1] : std::string();
}

void NamePortDevice(int number, const std::string& device) {
  // The last argument of 1 overwrites an earlier value. Later calls to ResolvePortName and
  // ListSerialPorts in this process read the new value.
  const std::string variable = std::string(port_names::kOverridePrefix) + "COM" + std::to_string(number);
  ::setenv(variable.c_str(), device.c_str(), 1);
}

}  // namespace kvn
