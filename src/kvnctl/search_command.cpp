#include <cstdint>
#include <optional>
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
// next address is probed once the engine has reported on the last. From --from it ends at 0xFF;
// without it, it goes all round the bus from --address.
std::uint8_t Scan(const Context& context, Conversation& link, std::uint8_t first, bool wholeBus) {
  LinkState& state = context.state;
  // All round the bus asks 0x01..0xFF, and 0x00 as well when the scan starts there.
  const int probes = wholeBus ? kLastAddress + (first == 0 ? 1 : 0) : kLastAddress - first + 1;
  Progress progress("search", probes);
  Session session(state, context.events);
  session.Start();
  DeviceSearch search(state);
  search.SetStartAddress(first);
  search.SetWholeBus(wholeBus);
  if (!search.Start()) throw CommandFailure(kExitWrongAnswer, "CMD_ReadName refused: a flash transfer runs");
  for (int probed = 0;; ++probed) {
    progress.Show(ProbeAddressText(search.probeAddress()), probed);
    SearchStep step = SearchStep::Ignored;
    while (step == SearchStep::Ignored) {
      const LinkEvent event = link.Next();
      if (event.source == LinkEvent::Source::Search) step = search.OnResult(event.code, event.flag);
    }
    if (step == SearchStep::Found) return search.probeAddress();
    if (step != SearchStep::Exhausted) continue;
    if (!wholeBus) throw CommandFailure(kExitNoAnswer, Sprintf("no controller answered at 0x%02X..0xFF", first));
    throw CommandFailure(kExitNoAnswer, "no controller answered at any address of the bus (0x01..0xFF)");
  }
}

}  // namespace

// The engine's own status reads at silent addresses fail meanwhile, as they do under the dialog:
// they do not end the search.
int RunSearch(const Context& context) {
  RunLimits limits = context.Limits();
  limits.failuresInARow = 0;
  Conversation link = context.Talk(limits);
  const std::optional<std::uint8_t> from = context.options.from;
  const std::uint8_t found = Scan(context, link, from.value_or(context.options.address), !from);
  std::cout << ProbeAddressText(found) << std::endl;
  return kExitSuccess;
}

}  // namespace kvn::cli
