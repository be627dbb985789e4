// journal: the records of changes made to controllers, as the journal file holds them.
#include <iostream>

#include "app/journal_file.h"
#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "present/journal_text.h"

namespace kvn::cli {

int RunJournal(const Context& context) {
  const std::string path = DefaultJournalPath();
  // An empty path ends the run with a usage error before anything is read.
  if (path.empty()) throw CommandFailure(kExitUsage, "no journal: neither XDG_STATE_HOME nor HOME is set");
  const JournalContents contents = ReadJournal(path);
  if (contents.error) throw CommandFailure(kExitUsage, "cannot read " + path + ": " + contents.error.message());
  JournalFilter filter;
  filter.fromDate = context.options.since;
  for (const JournalRecord& record : contents.records) {
    // Only records that pass the --since date filter are printed.
    if (!JournalRecordShown(record, filter)) continue;
    if (context.options.json) {
      // No newline is added after the JSON form, unlike the text form.
      std::cout << JournalLine(record);
    } else {
      std::cout << JournalCliLine(record) << "\n";
    }
  }
  // stdout is flushed before the warning so that the records come out ahead of it when both
  // streams go to one terminal.
  std::cout << std::flush;
  // Unreadable lines only cause a warning; the run still succeeds.
  if (contents.unreadableLines > 0) {
    std::cerr << "kvnctl: warning: " << contents.unreadableLines << " line(s) of " << path
              << " hold no record and were left out" << std::endl;
  }
  return kExitSuccess;
}

}  // namespace kvn::cli
