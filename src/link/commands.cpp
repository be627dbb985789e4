/*
 * Maps each command code to the spelling of its constant, including CMD_ErrorSIO, which has no row
 * in the command table.
 */
#include "link/commands.h"

namespace kvn {

// The returned strings are literals with static storage, so a caller may keep the pointer. A code
// with no constant, such as 112 or 134, gives nullptr, and a caller must check for that before
// printing it.
const char* CommandName(int code) {
  switch (code) {
    case CMD_ReadStatus: return "CMD_ReadStatus";
    case CMD_ChannelCalibrate: return "CMD_ChannelCalibrate";
    case CMD_ReadCalibrate: return "CMD_ReadCalibrate";
    case CMD_ReadSettings: return "CMD_ReadSettings";
    case CMD_ReadVersion: return "CMD_ReadVersion";
    case CMD_ReadName: return "CMD_ReadName";
    case CMD_Reboot: return "CMD_Reboot";
    case CMD_WriteSettings: return "CMD_WriteSettings";
    case CMD_WriteCalibrate: return "CMD_WriteCalibrate";
    case CMD_WriteSN: return "CMD_WriteSN";
    case CMD_ErrorSIO: return "CMD_ErrorSIO";
    case CMD_SetDOuts: return "CMD_SetDOuts";
    case CMD_WriteAddress: return "CMD_WriteAddress";
    case CMD_ReadRegulate: return "CMD_ReadRegulate";
    case CMD_WriteRegulate: return "CMD_WriteRegulate";
    case CMD_WriteBlock: return "CMD_WriteBlock";
    case CMD_WritePage: return "CMD_WritePage";
    case CMD_EraseCRC: return "CMD_EraseCRC";
    case CMD_ResetErrors: return "CMD_ResetErrors";
    case CMD_ReadBlock: return "CMD_ReadBlock";
    case CMD_SetDAC: return "CMD_SetDAC";
    case CMD_VFD_Power: return "CMD_VFD_Power";
    default: return nullptr;
  }
}

}  // namespace kvn
