// The controller's register map: which requests it serves, what each does, and the command
// name that fault plans and the request log use for it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kvn::sim {

inline constexpr std::uint8_t kReadRegisters = 0x03;
inline constexpr std::uint8_t kWriteRegisters = 0x10;

// MODBUS exception codes the device answers with.
enum ExceptionCode : std::uint8_t {
  kIllegalFunction = 0x01,
  kIllegalAddress = 0x02,  // a register the device does not have for this function
  kIllegalValue = 0x03,    // a count or a value the device refuses
  kDeviceFailure = 0x04,
};

enum class Target : std::uint8_t {
  Status,
  Settings,
  Regulation,
  Calibration,
  Version,  // the identity area from the version on
  Name,
  SerialNumber,
  Address,
  Outputs,
  Dac,
  Reboot,
  Calibrate,
  ResetAlarms,
  DrivePower,
  FlashBlock,
  FlashPage,
  FlashErase,
  FlashRead,
};

// How the master treats the answer of a command.
enum class AnswerUse : std::uint8_t {
  Read,    // the master waits for it
  Unread,  // the device answers but the master does not wait (it purges before its next request)
  None,    // the device does not answer at all
};

struct RegisterRange {
  std::string_view command;
  std::uint8_t function;
  std::uint16_t first;
  std::uint16_t count;
  Target target;
  AnswerUse answer = AnswerUse::Read;
  bool whole = false;  // a request must cover exactly this range
};

std::span<const RegisterRange> RegisterMap();

// The range a request of `function` starting at `firstRegister` falls into (the most specific
// one when ranges nest), or nullptr.
const RegisterRange* FindRange(std::uint8_t function, std::uint16_t firstRegister);

bool IsCommandName(std::string_view name);

// The name a request without a range is logged under.
inline constexpr std::string_view kUnknownCommand = "unknown";

}  // namespace kvn::sim
