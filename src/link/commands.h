// Command codes that the window thread places for the link engine, and their names.
#pragma once

namespace kvn {

inline constexpr int CMD_ReadStatus = 101;
inline constexpr int CMD_ChannelCalibrate = 102;
inline constexpr int CMD_ReadCalibrate = 103;
inline constexpr int CMD_ReadSettings = 104;
inline constexpr int CMD_ReadVersion = 105;
inline constexpr int CMD_ReadName = 106;
inline constexpr int CMD_Reboot = 107;
inline constexpr int CMD_WriteSettings = 108;
inline constexpr int CMD_WriteCalibrate = 109;
inline constexpr int CMD_WriteSN = 110;
inline constexpr int CMD_ErrorSIO = 111;  // notification of a failed exchange, never placed
inline constexpr int CMD_SetDOuts = 113;
inline constexpr int CMD_WriteAddress = 126;
inline constexpr int CMD_ReadRegulate = 127;
inline constexpr int CMD_WriteRegulate = 128;
inline constexpr int CMD_WriteBlock = 129;
inline constexpr int CMD_WritePage = 130;
inline constexpr int CMD_EraseCRC = 131;
inline constexpr int CMD_ResetErrors = 132;
inline constexpr int CMD_ReadBlock = 133;
inline constexpr int CMD_SetDAC = 135;
inline constexpr int CMD_VFD_Power = 136;

// Message number of a link result in the window (the first user message number plus 1).
inline constexpr int WM_LINK_RESULT = 1025;

// "CMD_ReadStatus" for 101 and so on; nullptr for a code that is not in use.
const char* CommandName(int code);

}  // namespace kvn
