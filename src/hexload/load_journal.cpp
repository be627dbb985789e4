#include "hexload/load_journal.h"

#include <algorithm>

namespace kvn {

LoadVerdict LoadJournalVerdict(const std::optional<FlashStop>& stop) {
  if (!stop) return {JournalOutcome::Confirmed, {}};
  std::string reason = FlashStopText(*stop);
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  return {JournalOutcome::Failed, reason};
}

}  // namespace kvn
