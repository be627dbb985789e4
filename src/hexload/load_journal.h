// A firmware load as one record of the journal of controller changes: the owner of the loader opens
// the record when the transfer starts and closes it with this verdict when it ends.
#pragma once

#include <optional>
#include <string>

#include "app/journal_record.h"
#include "hexload/load_messages.h"

namespace kvn {

struct LoadVerdict {
  JournalOutcome outcome;
  std::string reason;
};

// A complete load is confirmed: every block was read back equal to the file before the checksum
// erase. A stopped one failed, for the reason its message gives, on one line; one stopped quietly
// (the program ended during the transfer) failed as stopped.
LoadVerdict LoadJournalVerdict(bool completed, const std::optional<FlashStop>& stop);

// The reason for a transfer the program's end stopped.
inline constexpr const char* kLoadStoppedText = "Загрузка остановлена до конца.";

}  // namespace kvn
