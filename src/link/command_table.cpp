/*
 * Holds one constant row per placed command code and finds a row by its code. A row gives the read
 * (R) or write (W) function, the first register and register count, the answer length the engine
 * reads, its timeout, where the request data come from and where a good answer goes, the read
 * flags it sets or clears, and what follows it and after how long. A compile-time check ties every
 * expected answer length to its row's function, so an inconsistent row fails to build. The engine
 * finds its row for each command it takes and performs the command from that row alone.
 */
#include "link/command_table.h"

#include <array>

#include "link/commands.h"
#include "link/frames.h"

namespace kvn {
namespace {

// Short aliases keep each table row on one line: R reads registers, W writes them, and N touches
// no read flag.
constexpr std::uint8_t R = kReadHolding;
constexpr std::uint8_t W = kWriteMultiple;
constexpr ReadFlag N = ReadFlag::None;

// clang-format off
constexpr std::array kCommands = {
  //          code                   fn  register count  exp   ms    payload                  store                flag set               flag cleared           next                 delay         paced  load
  CommandSpec{CMD_ReadStatus,        R, 0x0000,  58,    121, 1000, Payload::None,          Store::StatusRx,      N,                     N,                     kPollingRule,        kPollingRule, false, false},
  CommandSpec{CMD_ChannelCalibrate,  W, 0x1011,   1,      8,  500, Payload::Calibrate,     Store::Nothing,       N,                     N,                     CMD_ReadCalibrate,   kNoDelay,     false, false},
  CommandSpec{CMD_ReadCalibrate,     R, 0x0300,  51,    107, 1000, Payload::None,          Store::CalibrationRx, ReadFlag::Calibration, N,                     CMD_ReadStatus,      kNoDelay,     false, false},
  CommandSpec{CMD_ReadSettings,      R, 0x0100,  13,     31, 1000, Payload::None,          Store::SettingsRx,    ReadFlag::Settings,    N,                     CMD_ReadStatus,      kNoDelay,     false, false},
  CommandSpec{CMD_ReadVersion,       R, 0x0400,   4,     13,  500, Payload::None,          Store::VersionData,   ReadFlag::Version,     N,                     CMD_ReadStatus,      kNoDelay,     false, false},
  CommandSpec{CMD_ReadName,          R, 0x0404,   8,     21,  100, Payload::None,          Store::DeviceName,    N,                     N,                     CMD_ReadStatus,      kNoDelay,     false, false},
  CommandSpec{CMD_Reboot,            W, 0x100B,   1,      0,    0, Payload::Zero,          Store::Nothing,       N,                     N,                     CMD_ReadStatus,      200,          false, false},
  CommandSpec{CMD_WriteSettings,     W, 0x0100,  13,      8,  200, Payload::SettingsTx,    Store::Nothing,       N,                     ReadFlag::Settings,    CMD_ReadStatus,      50,           false, false},
  CommandSpec{CMD_WriteCalibrate,    W, 0x0300,  51,      8,  200, Payload::CalibrationTx, Store::Nothing,       N,                     ReadFlag::Calibration, CMD_ReadStatus,      50,           false, false},
  CommandSpec{CMD_WriteSN,           W, 0x0401,   2,      8,  200, Payload::SerialNumber,  Store::Nothing,       N,                     ReadFlag::Version,     CMD_ReadStatus,      50,           false, false},
  CommandSpec{CMD_SetDOuts,          W, 0x1002,   1,      8,  200, Payload::Outputs,       Store::Nothing,       N,                     N,                     CMD_ReadStatus,      kNoDelay,     false, false},
  CommandSpec{CMD_WriteAddress,      W, 0x0403,   1,      8,  200, Payload::Address,       Store::Nothing,       N,                     N,                     CMD_ReadStatus,      10,           false, false},
  CommandSpec{CMD_ReadRegulate,      R, 0x0200,  27,     59, 1000, Payload::None,          Store::RegulationRx,  ReadFlag::Regulation,  N,                     CMD_ReadStatus,      kNoDelay,     false, false},
  CommandSpec{CMD_WriteRegulate,     W, 0x0200,  27,      8,  200, Payload::RegulationTx,  Store::Nothing,       N,                     ReadFlag::Regulation,  CMD_ReadStatus,      50,           false, false},
  CommandSpec{CMD_WriteBlock,        W, 0x8000,  65,      8,  200, Payload::FlashRecord,   Store::Nothing,       N,                     N,                     CMD_ReadStatus,      10,           true,  true},
  CommandSpec{CMD_WritePage,         W, 0x8041,   1,      8,  100, Payload::FlashAddress,  Store::Nothing,       N,                     N,                     CMD_ReadStatus,      10,           true,  true},
  CommandSpec{CMD_EraseCRC,          W, 0x8042,   1,      0,    0, Payload::Zero,          Store::Nothing,       N,                     N,                     CMD_ReadStatus,      200,          false, true},
  CommandSpec{CMD_ResetErrors,       W, 0x1018,   1,      8,  200, Payload::Zero,          Store::Nothing,       N,                     N,                     CMD_ReadStatus,      kNoDelay,     false, false},
  CommandSpec{CMD_ReadBlock,         W, 0x8048,   1,    133, 1000, Payload::FlashAddress,  Store::ReadBack,      N,                     N,                     CMD_ReadStatus,      1,            true,  true},
  CommandSpec{CMD_SetDAC,            W, 0x1003,   2,      8,  200, Payload::Dac,           Store::Nothing,       N,                     N,                     CMD_ReadStatus,      kNoDelay,     false, false},
  CommandSpec{CMD_VFD_Power,         W, 0x1020,   1,      8,  200, Payload::DrivePower,    Store::Nothing,       N,                     N,                     CMD_ReadStatus,      kNoDelay,     false, false},
};
// clang-format on

// A read answers with a header, 2 bytes per register and the CRC; a write echoes 6 bytes and the
// CRC; the flash block read answers 3 + 128 + 2.
constexpr bool ExpectedLengthsAgree() {
  for (const CommandSpec& c : kCommands) {
    // For CMD_ReadSettings, 13 registers give 5 + 26 = 31 bytes. The 13 registers are
    // BlockRegisters of the 24-byte settings block (24 / 2 + 1). Likewise status gives 115 / 2 + 1
    // = 58 and calibration gives 100 / 2 + 1 = 51.
    if (c.function == R && c.expected != 5 + 2 * c.count) return false;
    // An expected length of 0 marks the rows whose answer is never read (reboot and checksum
    // erase). 133 belongs to CMD_ReadBlock, which uses the write function yet answers with a flash
    // block. The register count of a write is not checked here.
    if (c.function == W && c.expected != 0 && c.expected != 8 && c.expected != 133) return false;
  }
  return true;
}
// Evaluated while compiling, so a row whose expected length disagrees with its function stops the
// build.
static_assert(ExpectedLengthsAgree());

}  // namespace

// This is a linear search over the table. Every code appears in at most one row, so the first
// match is the row. A code without a row, such as 0 or CMD_ErrorSIO, gives nullptr, which RunLoop
// treats as no command taken.
const CommandSpec* FindCommand(int code) {
  for (const CommandSpec& c : kCommands) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

}  // namespace kvn
