/*
 * Checks the command table against block sizes and command names. Every block read and write row
 * must carry its block's register count. Over codes 100 to 137, a row must exist for exactly the
 * named codes other than CMD_ErrorSIO, and for no unused code.
 */
#include "link/command_table.h"

#include <gtest/gtest.h>

#include "link/commands.h"

namespace kvn {
namespace {

TEST(CommandTable, BlockReadsUseTheBlocksRegisterCounts) {
  const std::pair<int, BlockKind> reads[] = {{CMD_ReadStatus, BlockKind::Status},
                                             {CMD_ReadCalibrate, BlockKind::Calibration},
                                             {CMD_ReadSettings, BlockKind::Settings},
                                             {CMD_ReadVersion, BlockKind::Version},
                                             {CMD_ReadRegulate, BlockKind::Regulation}};
  for (auto [code, kind] : reads) {
    // The ASSERT ends the test before the next line can dereference a null row.
    ASSERT_NE(FindCommand(code), nullptr);
    EXPECT_EQ(FindCommand(code)->count, BlockRegisters(kind)) << code;
  }
  EXPECT_EQ(FindCommand(CMD_WriteSettings)->count, BlockRegisters(BlockKind::Settings));
  EXPECT_EQ(FindCommand(CMD_WriteCalibrate)->count, BlockRegisters(BlockKind::Calibration));
  EXPECT_EQ(FindCommand(CMD_WriteRegulate)->count, BlockRegisters(BlockKind::Regulation));
}

TEST(CommandTable, EveryNamedCommandButTheErrorNoticeHasARowAndUnusedCodesHaveNone) {
  for (int code = 100; code <= 137; ++code) {
    // A code counts as named when CommandName knows it; the error notice is named but must have no
    // row.
    const bool named = CommandName(code) != nullptr && code != CMD_ErrorSIO;
    EXPECT_EQ(FindCommand(code) != nullptr, named) << code;
  }
}

}  // namespace
}  // namespace kvn
