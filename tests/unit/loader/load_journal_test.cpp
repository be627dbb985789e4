/*
 * Checks LoadJournalVerdict, which turns two inputs into a journal outcome and reason: whether the
 * load reached the checksum erase, and the stop if one was reported. Only a completed load is
 * Confirmed, with an empty reason. A load that ended with no stop reported gets a fixed reason. A
 * reported stop becomes its FlashStopText with each newline turned into a space, so it fits on one
 * line.
 */
#include "hexload/load_journal.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kvn {
namespace {

TEST(LoadJournalVerdict, OnlyALoadThroughToTheChecksumEraseIsConfirmed) {
  EXPECT_EQ(LoadJournalVerdict(true, std::nullopt).outcome, JournalOutcome::Confirmed);
  EXPECT_EQ(LoadJournalVerdict(true, std::nullopt).reason, "");

  // The program ended during the transfer: no stop was reported, yet nothing was completed.
  const LoadVerdict quiet = LoadJournalVerdict(false, std::nullopt);
  EXPECT_EQ(quiet.outcome, JournalOutcome::Failed);
  EXPECT_EQ(quiet.reason, "Загрузка остановлена до конца. Контрольная сумма не стёрта, контроллер сохраняет прежнюю программу.");

  FlashStop stop;
  stop.cause = FlashStopCause::Mismatch;
  stop.phase = FlashPhase::Reading;
  stop.page = 3;
  const LoadVerdict failed = LoadJournalVerdict(false, stop);
  EXPECT_EQ(failed.outcome, JournalOutcome::Failed);
  EXPECT_EQ(failed.reason.find('\n'), std::string::npos) << "one line";
  std::string message = FlashStopText(stop);
  std::replace(message.begin(), message.end(), '\n', ' ');
  EXPECT_EQ(failed.reason, message);
}

}  // namespace
}  // namespace kvn
