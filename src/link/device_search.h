// The device search: scans bus addresses upward from a start address, asking each for its model
// name, and stops at the first that answers with it. The scan moves deviceAddress itself, so every
// probe is an ordinary CMD_ReadName of the engine at the address under test; the next probe is
// placed when the engine has reported on the last.
#pragma once

#include <cstdint>

#include "link/link_state.h"

namespace kvn {

enum class SearchStep {
  Ignored,    // not a probe result, or no scan runs
  Probing,    // no device there: the next address is being probed
  Found,      // the device at probeAddress() has the model name
  Exhausted,  // nothing answered up to 0xFF, or all round the bus; deviceAddress is back at the
              // device an earlier scan found, else where it was when the search was made
};

class DeviceSearch {
 public:
  // Remembers deviceAddress as it is now: the first start address, and what Cancel restores.
  explicit DeviceSearch(LinkState& state);

  std::uint8_t startAddress() const { return startAddress_; }
  void SetStartAddress(std::uint8_t address) { startAddress_ = address; }
  // The scan goes on past 0xFF at 0x01 (0x00 is the broadcast, which nobody answers) and ends
  // before the address it started at, so every address of the bus is asked once.
  void SetWholeBus(bool wholeBus) { wholeBus_ = wholeBus; }

  // Places the first probe: at the start address, or one above the device found last (0xFF
  // wraps to 0x00). False when the command could not be placed (a flash transfer runs).
  bool Start();
  // A result for the search receiver.
  SearchStep OnResult(int code, int flag);
  bool scanning() const { return scanning_; }
  // The address under test, or the last one tested once a scan has ended.
  std::uint8_t probeAddress() const { return probe_; }
  // Ends the search and puts deviceAddress back; a probe still under way is ignored.
  void Cancel();

 private:
  LinkState& state_;
  const std::uint8_t savedAddress_;
  std::uint8_t lastGoodAddress_;  // where an exhausted scan leaves deviceAddress
  std::uint8_t startAddress_;
  bool resumeAfterFound_ = false;
  bool scanning_ = false;
  bool wholeBus_ = false;
  bool wrapped_ = false;
  std::uint8_t firstProbe_ = 0;
  std::uint8_t probe_ = 0;
};

}  // namespace kvn
