/*
 * Drives ReadCycleWatch with pairs of a command code and a result, and checks when Note starts
 * returning true. That happens only once the calibration, regulation, settings and version reads
 * have each succeeded and a successful status read comes after them. Notices and errors count as
 * no read, and the true result stays once reached.
 */
#include "present/read_cycle_watch.h"

#include <gtest/gtest.h>

#include "link/commands.h"

namespace kvn {
namespace {

// These are the values passed as Note's second argument: a notice counts as no read, and only a
// success counts.
constexpr int kNotice = 0;
constexpr int kSuccess = 1;

// The status successes before and between the blocks leave the watch incomplete, because some
// block is still unread each time; only the status read after the version completes it.
TEST(ReadCycleWatch, CompleteWithTheStatusRefreshAfterEveryBlockWasRead) {
  ReadCycleWatch watch;
  EXPECT_FALSE(watch.Note(CMD_ReadStatus, kSuccess));
  for (int code : {CMD_ReadCalibrate, CMD_ReadRegulate, CMD_ReadSettings}) {
    EXPECT_FALSE(watch.Note(code, kNotice));
    EXPECT_FALSE(watch.Note(code, kSuccess));
    EXPECT_FALSE(watch.Note(CMD_ReadStatus, kSuccess));
  }
  EXPECT_FALSE(watch.Note(CMD_ReadVersion, kSuccess));
  // The version read is the last block, but Complete() stays false until a status read follows it.
  EXPECT_FALSE(watch.Complete());
  EXPECT_FALSE(watch.Note(CMD_ReadStatus, kNotice));
  EXPECT_TRUE(watch.Note(CMD_ReadStatus, kSuccess));
  // Here the error passes the failed command as its second argument; once complete, the watch
  // keeps returning true.
  EXPECT_TRUE(watch.Note(CMD_ErrorSIO, CMD_ReadStatus));  // stays complete
}

TEST(ReadCycleWatch, NoticesAndFailuresDoNotCountAsReads) {
  ReadCycleWatch watch;
  for (int code : {CMD_ReadCalibrate, CMD_ReadRegulate, CMD_ReadSettings}) watch.Note(code, kSuccess);
  watch.Note(CMD_ReadVersion, kNotice);
  // The version gets only a notice and an error, so the status success below still leaves the
  // watch incomplete.
  watch.Note(CMD_ErrorSIO, CMD_ReadVersion);
  EXPECT_FALSE(watch.Note(CMD_ReadStatus, kSuccess));
  watch.Note(CMD_ReadVersion, kSuccess);
  EXPECT_TRUE(watch.Note(CMD_ReadStatus, kSuccess));
}

}  // namespace
}  // namespace kvn
