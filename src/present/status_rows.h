// The status list: controller status bits, analog outputs, the drive's state and the reset source.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "link/blocks.h"
#include "present/list_view.h"

namespace kvn {

// One bit of statusFlags or resetFlags: how a set bit is marked, and its description.
struct BitInfo {
  std::uint8_t flags;  // kBitMarked: a set bit gets an image; kBitError: the error sign, else info
  const char* text;
};

inline constexpr std::uint8_t kBitMarked = 0x01;
inline constexpr std::uint8_t kBitError = 0x10;

inline constexpr int kStatusRowCount = 31;

std::span<const BitInfo, 8> StatusBits();
std::span<const BitInfo, 8> ResetBits();

// Image of a bit row: none for a clear or unmarked bit, else the error or information sign.
int BitImage(std::uint8_t flags, bool set);

// Name of a drive sequence state (VFD.CASE, VFD.CMD); 0 and anything above 18 are unknown.
const char* VfdStateName(std::uint8_t state);

// Columns "№/Описание бита" (list width - 100) and "значение" (75), both left-aligned.
std::span<const ListColumn> StatusColumns();

// All 31 rows, two cells each. The first cells never change; the set-up fill uses the same rows.
std::vector<ListRow> StatusRows(const StatusBlock& status);
// True when two status reads give the same rows: the list shows only the flags, the analog outputs
// and the drive's state, so the window need not build it again while the channels alone move.
bool SameStatusRows(const StatusBlock& a, const StatusBlock& b);

// Bit 7 ("Перезагрузка"): the controller restarted, so the window clears settingsRead,
// calibrationRead and versionRead (not regulationRead) and the engine reads those blocks again.
bool RestartReported(const StatusBlock& status);

}  // namespace kvn
