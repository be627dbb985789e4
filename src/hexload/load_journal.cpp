/*
 * Turns how a firmware load ended into the journal's verdict, flattening a stop message's line
 * breaks so the record keeps its reason on a single line.
 */
#include "hexload/load_journal.h"

#include <algorithm>

namespace kvn {

LoadVerdict LoadJournalVerdict(bool completed, const std::optional<FlashStop>& stop) {
  if (completed) return {JournalOutcome::Confirmed, {}};
  if (!stop) return {JournalOutcome::Failed, std::string(kLoadStoppedText) + " " + kChecksumKeptText};
  std::string reason = FlashStopText(*stop);
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  return {JournalOutcome::Failed, reason};
}

}  // namespace kvn
