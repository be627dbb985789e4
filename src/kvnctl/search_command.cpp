#include <cstdint>
#include <iostream>

#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/progress.h"
#include "kvnctl/session.h"
#include "link/device_search.h"
#include "present/format.h"
#include "present/search_text.h"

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
  DeviceSearch search(state);
  search.SetStartAddress(first);
  if (!search.Start()) throw CommandFailure(kExitWrongAnswer, "CMD_ReadName refused: a flash transfer runs");
  for (;;) {
    progress.Show(ProbeAddressText(search.probeAddress()), search.probeAddress());
    SearchStep step = SearchStep::Ignored;
    while (step == SearchStep::Ignored) {
      const LinkEvent event = link.Next();
      if (event.source == LinkEvent::Source::Search) step = search.OnResult(event.code, event.flag);
    }
    if (step == SearchStep::Found) return search.probeAddress();
    if (step == SearchStep::Exhausted) {
      throw CommandFailure(kExitNoAnswer, Sprintf("no controller answered at 0x%02X..0xFF", first));
    }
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
  std::cout << ProbeAddressText(found) << std::endl;
  return kExitSuccess;
}

}  // namespace kvn::cli
