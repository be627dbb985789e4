#include <cstdint>
#include <iostream>

#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/progress.h"
#include "kvnctl/session.h"
#include "link/commands.h"
#include "present/format.h"

namespace kvn::cli {
namespace {

constexpr int kLastAddress = 0xFF;

// The search dialog's scan: each probe asks the address under test for the device name, and the
// next address is probed once the engine has reported on the last.
std::uint8_t Scan(const Context& context, Conversation& link, std::uint8_t first) {
  LinkState& state = context.state;
  Progress progress("search", kLastAddress);
  Session session(state, context.events);
  session.Start();
  int address = first;
  for (;;) {
    state.deviceAddress = static_cast<std::uint8_t>(address);
    progress.Show(Sprintf("0x%02X", address), address);
    link.Place(CMD_ReadName);
    LinkEvent event;
    do {
      event = link.Next();
    } while (event.source != LinkEvent::Source::Search || event.code != CMD_ReadName);
    if (event.flag == 1) return static_cast<std::uint8_t>(address);
    if (address == kLastAddress) {
      throw CommandFailure(kExitNoAnswer, Sprintf("no controller answered at 0x%02X..0xFF", first));
    }
    ++address;
  }
}

}  // namespace

// The engine's own status reads at silent addresses fail meanwhile, as they do under the dialog:
// they do not end the search.
int RunSearch(const Context& context) {
  RunLimits limits = context.Limits();
  limits.failuresInARow = 0;
  Conversation link = context.Talk(limits);
  const std::uint8_t found = Scan(context, link, context.options.from.value_or(context.options.address));
  std::cout << Sprintf("0x%02X", found) << std::endl;
  return kExitSuccess;
}

}  // namespace kvn::cli
