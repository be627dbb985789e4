#include "link/blocks.h"

#include <array>

#include "link/frames.h"

namespace kvn {
namespace {

template <std::size_t N>
struct SwapTable {
  std::array<FieldSwap, N> fields{};
  std::size_t used = 0;
  constexpr void add(unsigned offset, Swap kind) {
    fields[used++] = FieldSwap{static_cast<std::uint8_t>(offset), kind};
  }
};

// StatusBlock: twelve 6-byte groups (W raw, F value) at 4..75; D freqClock 86, D ticks 90,
// W count 94, D ticks 96, W count 100; F VFD.f 107; W VFD.timeout 113.
constexpr auto kStatusSwaps = [] {
  SwapTable<31> t;
  for (unsigned i = 0; i < 12; ++i) {
    t.add(4 + 6 * i, Swap::W);
    t.add(6 + 6 * i, Swap::F);
  }
  t.add(86, Swap::D);
  t.add(90, Swap::D);
  t.add(94, Swap::W);
  t.add(96, Swap::D);
  t.add(100, Swap::W);
  t.add(107, Swap::F);
  t.add(113, Swap::W);
  return t;
}();

// SettingsBlock: six 16-bit norms at 12..22.
constexpr auto kSettingsSwaps = [] {
  SwapTable<6> t;
  for (unsigned i = 0; i < 6; ++i) t.add(12 + 2 * i, Swap::W);
  return t;
}();

// CalibrationBlock: six 16-byte records (W, W, F, F, W, W) and D quartzHz at 96.
constexpr auto kCalibrationSwaps = [] {
  SwapTable<37> t;
  for (unsigned r = 0; r < 6; ++r) {
    t.add(16 * r, Swap::W);
    t.add(16 * r + 2, Swap::W);
    t.add(16 * r + 4, Swap::F);
    t.add(16 * r + 8, Swap::F);
    t.add(16 * r + 12, Swap::W);
    t.add(16 * r + 14, Swap::W);
  }
  t.add(96, Swap::D);
  return t;
}();

// RegulationBlock: nine 16-bit values at 26..42, two floats at 44 and 48.
constexpr auto kRegulationSwaps = [] {
  SwapTable<11> t;
  for (unsigned i = 0; i < 9; ++i) t.add(26 + 2 * i, Swap::W);
  t.add(44, Swap::F);
  t.add(48, Swap::F);
  return t;
}();

// VersionBlock: the serial number's sequence number at 4.
constexpr auto kVersionSwaps = [] {
  SwapTable<1> t;
  t.add(4, Swap::W);
  return t;
}();

static_assert(kStatusSwaps.used == kStatusSwaps.fields.size());
static_assert(kCalibrationSwaps.used == kCalibrationSwaps.fields.size());

}  // namespace

std::size_t BlockSize(BlockKind kind) {
  switch (kind) {
    case BlockKind::Status: return sizeof(StatusBlock);
    case BlockKind::Settings: return sizeof(SettingsBlock);
    case BlockKind::Calibration: return sizeof(CalibrationBlock);
    case BlockKind::Regulation: return sizeof(RegulationBlock);
    case BlockKind::Version: return sizeof(VersionBlock);
  }
  return 0;
}

std::span<const FieldSwap> BlockSwaps(BlockKind kind) {
  switch (kind) {
    case BlockKind::Status: return kStatusSwaps.fields;
    case BlockKind::Settings: return kSettingsSwaps.fields;
    case BlockKind::Calibration: return kCalibrationSwaps.fields;
    case BlockKind::Regulation: return kRegulationSwaps.fields;
    case BlockKind::Version: return kVersionSwaps.fields;
  }
  return {};
}

void ConvertBlock(BlockKind kind, std::uint8_t* data) {
  for (const FieldSwap& field : BlockSwaps(kind)) {
    std::uint8_t* at = data + field.offset;
    switch (field.kind) {
      case Swap::W: SwapWord(at); break;
      case Swap::D: SwapDword(at); break;
      case Swap::F: SwapFloat(at); break;
    }
  }
}

}  // namespace kvn
