// kvnctl: the controller from the command line, on the same engine as the window.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/capture_file.h"
#include "app/controller_journal.h"
#include "app/journal_file.h"
#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/options.h"
#include "kvnctl/signal_watcher.h"
#include "link/serial_port.h"

namespace kvn::cli {
namespace {

// The engine opens "COM<portNumber>"; a device path is put behind COM1 the way the tool names
// devices, through KVN_COM1.
void ApplyConnection(const Options& options, LinkState& state) {
  if (!options.portDevice.empty()) NamePortDevice(1, options.portDevice);
  state.portNumber = options.portNumber;
  state.baudIndex = options.baudIndex;
  state.deviceAddress = options.address;
}

int Run(const Context& context) {
  switch (context.options.command) {
    case Command::Status: return RunStatus(context);
    case Command::Read: return RunRead(context);
    case Command::Backup: return RunBackup(context);
    case Command::Restore: return RunRestore(context);
    case Command::Diff: return RunDiff(context);
    case Command::Flash: return RunFlash(context);
    case Command::Search: return RunSearch(context);
    case Command::Reboot: return RunReboot(context);
    case Command::ResetAlarms: return RunResetAlarms(context);
    case Command::Monitor: return RunMonitor(context);
    case Command::Stats: return RunStats(context);
    case Command::Log: return RunLog(context);
    case Command::Journal: return RunJournal(context);
    case Command::Report: return RunReport(context);
  }
  return kExitUsage;
}

}  // namespace
}  // namespace kvn::cli

int main(int argc, char** argv) {
  using namespace kvn::cli;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const ParsedOptions parsed = ParseOptions(arguments);
  if (!parsed.error.empty()) {
    std::cerr << "kvnctl: " << parsed.error << " (see kvnctl --help)" << std::endl;
    return kExitUsage;
  }
  if (!parsed.options) {
    std::cout << parsed.text << std::flush;
    return kExitSuccess;
  }
  const Options& options = *parsed.options;

  SignalWatcher::BlockSignals();
  EventQueue events;
  SignalWatcher signals(events);
  kvn::LinkState state;
  ApplyConnection(options, state);

  // The exchanges of the run, for the capture file and the commands that show them.
  std::optional<ExchangeFeed> feed;
  kvn::CaptureFile capture;
  if (!options.trace.empty() || options.command == Command::Monitor || options.command == Command::Stats ||
      options.command == Command::Report) {
    if (!options.trace.empty() && !capture.Open(options.trace)) {
      std::cerr << "kvnctl: --trace: " << capture.error() << std::endl;
      return kExitUsage;
    }
    feed.emplace(state);
    if (!options.trace.empty()) feed->AddSink([&capture](const kvn::ExchangeRecord& record) { capture.Add(record); });
  }
  // Every change this run makes to the controller goes into the journal; a journal that cannot be
  // written is said once and stops nothing.
  bool journalWarned = false;
  kvn::ControllerJournal journal(
      state, "kvnctl", options.port, kvn::DefaultJournalPath(),
      [&journalWarned](const std::string& path, const std::error_code& error) {
        if (std::exchange(journalWarned, true)) return;
        std::cerr << "kvnctl: warning: cannot write the journal"
                  << (path.empty() ? std::string(" (neither XDG_STATE_HOME nor HOME is set)")
                                   : " " + path + ": " + error.message())
                  << "; the run goes on without it" << std::endl;
      });
  int result = kExitSuccess;
  try {
    result = Run(Context{options, state, events, feed ? &*feed : nullptr, &journal});
  } catch (const CommandFailure& failure) {
    std::cerr << "kvnctl: " << failure.what() << std::endl;
    result = failure.code();
  }
  if (feed) feed->Finish();
  if (!options.trace.empty() && !capture.Close()) {
    std::cerr << "kvnctl: --trace: " << capture.error() << std::endl;
    if (result == kExitSuccess) result = kExitUsage;
  }
  return result;
}
