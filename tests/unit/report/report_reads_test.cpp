// When a report has what it needs: every block read or given up, then the status behind them.
#include <gtest/gtest.h>

#include "link/commands.h"
#include "report/report_reads.h"

namespace kvn {
namespace {

TEST(ReportReads, DoneOnceEveryBlockIsReadAndTheStatusAfterThem) {
  ReportReads reads;
  // This status read comes before any block, so it cannot finish the set.
  reads.NoteRead(CMD_ReadStatus);
  for (int code : {CMD_ReadCalibrate, CMD_ReadRegulate, CMD_ReadSettings}) {
    reads.NoteRead(code);
    EXPECT_FALSE(reads.Done());
  }
  reads.NoteRead(CMD_ReadVersion);
  EXPECT_FALSE(reads.Done()) << "the live state is older than the last block";
  // 0 means nothing needs asking for, because the blocks in turn are still unread or not yet given
  // up.
  EXPECT_EQ(reads.ReadToPlace(), 0) << "the engine's own cycle reads what is missing";
  reads.NoteRead(CMD_ReadStatus);
  EXPECT_TRUE(reads.Done());
  EXPECT_TRUE(reads.Missing().empty());
  // Settled() counts the blocks read or given up, which here is all of them.
  EXPECT_EQ(reads.Settled(), ReportReads::kBlocks);
}

// The engine reads the calibration first after every status read and stalls there when it fails:
// the blocks behind it must be asked for.
TEST(ReportReads, ABlockThatKeepsFailingIsGivenUpAndTheOnesBehindItAreAskedFor) {
  ReportReads reads;
  reads.NoteRead(CMD_ReadStatus);
  // Each attempt is a failed calibration read followed by a status read; while tries remain,
  // ReadToPlace stays 0.
  for (int attempt = 1; attempt <= kReportReadTries; ++attempt) {
    EXPECT_EQ(reads.ReadToPlace(), 0) << attempt;
    reads.NoteFailure(CMD_ReadCalibrate, "Нет ответа");
    reads.NoteRead(CMD_ReadStatus);
  }
  // Once kReportReadTries failures have gone by, the calibration is given up and the next block is
  // asked for by its read command.
  EXPECT_EQ(reads.ReadToPlace(), CMD_ReadRegulate);
  reads.NoteRead(CMD_ReadRegulate);
  EXPECT_EQ(reads.ReadToPlace(), CMD_ReadSettings);
  reads.NoteRead(CMD_ReadSettings);
  reads.NoteRead(CMD_ReadVersion);
  EXPECT_FALSE(reads.Done());
  reads.NoteRead(CMD_ReadStatus);
  EXPECT_TRUE(reads.Done());
  // Only the given-up block is missing, with the reason from its last failure.
  EXPECT_EQ(reads.Missing(), (std::map<BlockKind, std::string>{{BlockKind::Calibration, "Нет ответа"}}));
}

TEST(ReportReads, BlocksNotReadWhenTheReadingStopsAreMissing) {
  ReportReads reads;
  reads.NoteRead(CMD_ReadStatus);
  reads.NoteFailure(CMD_ReadSettings, "Ошибка CRC");
  const auto missing = reads.Missing();
  // Four blocks are missing: the settings with their failure reason, and the blocks never tried
  // with an empty reason. The status read is enough for AnyRead.
  EXPECT_EQ(missing.size(), 4U);
  EXPECT_EQ(missing.at(BlockKind::Settings), "Ошибка CRC");
  EXPECT_EQ(missing.at(BlockKind::Version), "");
  EXPECT_TRUE(reads.AnyRead());
}

TEST(ReportReads, WhatTheWindowHoldsFreshCountsAsRead) {
  ReportReads reads;
  // Have marks a block as held fresh; it needs no status read after it, so holding all five is
  // enough for Done.
  for (BlockKind kind : {BlockKind::Calibration, BlockKind::Regulation, BlockKind::Settings, BlockKind::Version,
                         BlockKind::Status})
    reads.Have(kind);
  EXPECT_TRUE(reads.Done());

  ReportReads partly;
  partly.Have(BlockKind::Settings);
  partly.Have(BlockKind::Status);
  EXPECT_FALSE(partly.Done());
  // Two blocks held leave the set unfinished, and Settled counts them as 2.
  EXPECT_EQ(partly.Settled(), 2);
}

}  // namespace
}  // namespace kvn
