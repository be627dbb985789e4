/*
 * Tests when a report in the command-line tool's event queue may be held back. ReportCanWait
 * decides which reports may wait for the next one. QueueReceiver posts reports from one source
 * into an EventQueue, and Pop takes the next event. Once the deadline given to Pop passes with
 * nothing left, it returns a Timeout event instead.
 */
#include "kvnctl/event_queue.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "link/commands.h"

namespace kvn::cli {
namespace {

using Source = LinkEvent::Source;

TEST(EventQueue, OnlyTheStartOfACommandWhoseResultFollowsWaitsForTheNextReport) {
  struct Case {
    Source source;
    int code;
    int flag;
    bool canWait;
  };
  // Flag 0 marks a command's start and flag 1 its result. With CMD_ErrorSIO, the flag holds the
  // command that failed.
  const std::vector<Case> cases = {
      {Source::MainWindow, CMD_ReadStatus, 0, true},
      {Source::MainWindow, CMD_SetDOuts, 0, true},
      {Source::MainWindow, CMD_ReadStatus, 1, false},       // a result
      {Source::MainWindow, CMD_ErrorSIO, CMD_ReadStatus, false},  // a failure
      {Source::MainWindow, CMD_Reboot, 0, false},           // nothing else follows a reboot
      {Source::MainWindow, CMD_EraseCRC, 0, false},         // nor a checksum erase
      {Source::Load, CMD_EraseCRC, 0, false},               // the load page's "all done"
      {Source::Load, CMD_WriteBlock, 0, false},             // the load page's failure
      {Source::Search, CMD_ReadName, 0, false},         // nobody at that address
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportCanWait(c.source, c.code, c.flag), c.canWait)
        << static_cast<int>(c.source) << " " << c.code << " " << c.flag;
  }
}

TEST(EventQueue, AStartThatWaitsIsTakenBeforeTheResultThatFollows) {
  LinkState state;
  EventQueue events;
  QueueReceiver receiver(Source::MainWindow, state, events);
  receiver.post(CMD_ReadStatus, 0);
  receiver.post(CMD_ReadStatus, 1);
  // No deadline: the start is handed out first, then its result, in posting order.
  const LinkEvent start = events.Pop(std::nullopt);
  const LinkEvent result = events.Pop(std::nullopt);
  EXPECT_EQ(start.code, CMD_ReadStatus);
  EXPECT_EQ(start.flag, 0);
  EXPECT_EQ(result.code, CMD_ReadStatus);
  EXPECT_EQ(result.flag, 1);
}

TEST(EventQueue, AQueuedStartIsTakenWhenTheWaitsDeadlinePasses) {
  EventQueue events;
  events.PushQuietly(LinkEvent{Source::MainWindow, CMD_ReadStatus, 0, {}, {}});
  const LinkEvent event = events.Pop(Clock::now());
  EXPECT_EQ(event.source, Source::MainWindow);
  EXPECT_EQ(event.code, CMD_ReadStatus);
  // The queue is now empty and the deadline has passed, so Pop reports a Timeout.
  EXPECT_EQ(events.Pop(Clock::now()).source, Source::Timeout);
}

}  // namespace
}  // namespace kvn::cli
