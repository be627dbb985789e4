/*
 * Holds the controller's fixed table of register ranges and two lookups over it. FindRange picks,
 * for a function and first register, the containing range that starts latest, so a nested range
 * such as read-name wins over read-version. IsCommandName checks that a name appears in the table.
 */
#include "sim/register_map.h"

#include <algorithm>
#include <array>

namespace kvn::sim {
namespace {

// Short aliases keep each row of the table on one line.
constexpr std::uint8_t R = kReadRegisters;
constexpr std::uint8_t W = kWriteRegisters;

// read-version covers the whole identity area; read-name nests in it from the name on.
constexpr std::array kRanges{
    RegisterRange{"status", R, 0x0000, 58, Target::Status},
    RegisterRange{"read-settings", R, 0x0100, 13, Target::Settings},
    RegisterRange{"read-regulation", R, 0x0200, 27, Target::Regulation},
    RegisterRange{"read-calibration", R, 0x0300, 51, Target::Calibration},
    RegisterRange{"read-version", R, 0x0400, 12, Target::Version},
    RegisterRange{"read-name", R, 0x0404, 8, Target::Name},
    RegisterRange{"write-settings", W, 0x0100, 13, Target::Settings},
    RegisterRange{"write-regulation", W, 0x0200, 27, Target::Regulation},
    RegisterRange{"write-calibration", W, 0x0300, 51, Target::Calibration},
    RegisterRange{"write-sn", W, 0x0401, 2, Target::SerialNumber},
    RegisterRange{"write-address", W, 0x0403, 1, Target::Address},
    RegisterRange{"outputs", W, 0x1002, 1, Target::Outputs},
    RegisterRange{"dac", W, 0x1003, 2, Target::Dac},
    RegisterRange{"reboot", W, 0x100B, 1, Target::Reboot, AnswerUse::None},
    RegisterRange{"calibrate", W, 0x1011, 1, Target::Calibrate},
    RegisterRange{"reset-alarms", W, 0x1018, 1, Target::ResetAlarms},
    RegisterRange{"drive-power", W, 0x1020, 1, Target::DrivePower},
    RegisterRange{"flash-block", W, 0x8000, 65, Target::FlashBlock, AnswerUse::Read, true},
    RegisterRange{"flash-page", W, 0x8041, 1, Target::FlashPage},
    RegisterRange{"flash-erase", W, 0x8042, 1, Target::FlashErase, AnswerUse::Unread},
    RegisterRange{"flash-read", W, 0x8048, 1, Target::FlashRead},
};

}  // namespace

// A view of a static table, so it stays valid for the whole program.
std::span<const RegisterRange> RegisterMap() { return kRanges; }

const RegisterRange* FindRange(std::uint8_t function, std::uint16_t firstRegister) {
  const RegisterRange* found = nullptr;
  for (const RegisterRange& range : kRanges) {
    // Only the first register is checked against the range, not the request's count. Example,
    // reading 0x0406: read-version (0x0400, 12) gives 6 < 12 and read-name (0x0404, 8) gives 2 <
    // 8, so both contain it. At 0x040C neither does, and nullptr is returned.
    const bool inside = firstRegister >= range.first && firstRegister - range.first < range.count;
    // Read and write rows at the same registers are separate, so the function must match too. When
    // several rows match, the one with the higher start wins.
    if (range.function == function && inside && (!found || range.first > found->first)) {
      found = &range;
    }
  }
  return found;
}

// Exact, case-sensitive match against the command names.
bool IsCommandName(std::string_view name) {
  return std::any_of(kRanges.begin(), kRanges.end(),
                     [name](const RegisterRange& range) { return range.command == name; });
}

}  // namespace kvn::sim
