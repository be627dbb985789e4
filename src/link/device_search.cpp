/*
 * Runs the bus scan on engine results. Start places one CMD_ReadName probe, and each probe result
 * passed to OnResult either ends the scan or moves deviceAddress on and places the next probe.
 */
#include "link/device_search.h"

#include "link/commands.h"

namespace kvn {

namespace {
constexpr std::uint8_t kLastAddress = 0xFF;
constexpr std::uint8_t kFirstUnicastAddress = 0x01;
}  // namespace

DeviceSearch::DeviceSearch(LinkState& state)
    : state_(state), savedAddress_(state.deviceAddress.load()), lastGoodAddress_(savedAddress_),
      startAddress_(savedAddress_), probe_(savedAddress_) {}

bool DeviceSearch::Start() {
  std::uint8_t first = startAddress_;
  // After a find, the scan resumes one above that address; 0xFF + 1 wraps to 0x00 in the cast.
  if (resumeAfterFound_) first = static_cast<std::uint8_t>(first + 1);
  state_.deviceAddress = first;
  // If the probe cannot be placed, no scan state changes and deviceAddress is put back.
  if (!state_.PlaceCommand(CMD_ReadName)) {
    state_.deviceAddress = savedAddress_;
    return false;
  }
  resumeAfterFound_ = false;
  scanning_ = true;
  probe_ = first;
  wrapped_ = false;
  firstProbe_ = first;
  return true;
}

SearchStep DeviceSearch::OnResult(int code, int flag) {
  if (!scanning_ || code != CMD_ReadName) return SearchStep::Ignored;
  const std::uint8_t address = state_.deviceAddress.load();
  // Flag 1 means the engine saw the model name at this address; the address becomes the next
  // start.
  if (flag == 1) {
    startAddress_ = address;
    lastGoodAddress_ = address;
    resumeAfterFound_ = true;
    scanning_ = false;
    return SearchStep::Found;
  }
  std::uint8_t next = static_cast<std::uint8_t>(address + 1);
  if (address == kLastAddress && wholeBus_) {
    next = kFirstUnicastAddress;
    wrapped_ = true;
  }
  // With the whole bus started at 0x10, 0x01 follows 0xFF. Once wrapped, the probe of 0x10 is
  // never placed, so 0x0F is the last address asked.
  if ((address == kLastAddress && !wholeBus_) || (wrapped_ && next >= firstProbe_)) {
    // Nothing answered: the link goes back to an address that answered, not to the last one probed.
    scanning_ = false;
    state_.deviceAddress = lastGoodAddress_;
    return SearchStep::Exhausted;
  }
  probe_ = next;
  state_.deviceAddress = next;
  state_.PlaceCommand(CMD_ReadName);
  return SearchStep::Probing;
}

void DeviceSearch::Cancel() {
  if (scanning_) {
    // A probe placed but not yet taken is withdrawn; one on the line ends unseen.
    int placed = CMD_ReadName;
    // Only a probe still waiting in nextCommand is cleared; any other placed command stays.
    state_.nextCommand.compare_exchange_strong(placed, 0);
  }
  scanning_ = false;
  state_.deviceAddress = savedAddress_;
}

}  // namespace kvn
