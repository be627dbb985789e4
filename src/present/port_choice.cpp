/*
 * Filters and orders the serial ports the port dialog lists, picks the rows to preselect, and
 * decides whether an OK needs an engine restart; SelectedPortRow indexes into the list ListedPorts
 * returns.
 */
#include "present/port_choice.h"

#include <algorithm>

namespace kvn {

std::vector<PortInfo> ListedPorts(const std::vector<PortInfo>& present) {
  std::vector<PortInfo> listed;
  std::copy_if(present.begin(), present.end(), std::back_inserter(listed), [](const PortInfo& port) {
    return port.number >= kFirstListedPort && port.number <= kLastListedPort;
  });
  // stable_sort keeps ports with the same number in the order they were found.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const PortInfo& a, const PortInfo& b) { return a.number < b.number; });
  return listed;
}

std::string PortListLine(const PortInfo& port) { return port.name + " — " + port.device; }

int SelectedPortRow(const std::vector<PortInfo>& listed, int portNumber) {
  if (listed.empty()) return -1;
  const auto inUse = std::find_if(listed.begin(), listed.end(),
                                  [portNumber](const PortInfo& port) { return port.number == portNumber; });
  // A port in use that is not listed, such as COM12, selects row 0 rather than nothing.
  return inUse == listed.end() ? 0 : static_cast<int>(inUse - listed.begin());
}

int SelectedBaudRow(int baudIndex) { return baudIndex == 0 ? 0 : 1; }

bool ChoiceChangesLink(const LinkChoice& choice, int portNumber, int baudIndex) {
  return choice.port != portNumber || choice.baudIndex != baudIndex;
}

}  // namespace kvn
