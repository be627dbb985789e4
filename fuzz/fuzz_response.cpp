// The engine's response path on arbitrary frames: CheckResponse with every expected length of the
// command table, the verdict on the answer knowing its request, and for an accepted read the
// conversion of its data into the block.
//
// Input: byte 0 is the device address, the rest is what the port delivered. Random bytes seldom
// carry a correct CRC, so each frame is also judged once more with its address and CRC repaired:
// that copy must pass unless it is an exception answer, and it carries the fuzzer's bytes into
// the block conversion.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "link/blocks.h"
#include "link/command_table.h"
#include "link/frames.h"

namespace {

using kvn::BlockKind;
using kvn::Store;

constexpr int kFirstCode = 101;
constexpr int kLastCode = 136;
constexpr std::size_t kDataOffset = 3;  // a read answer's data follow address, function, count

std::optional<BlockKind> BlockOf(Store store) {
  switch (store) {
    case Store::StatusRx: return BlockKind::Status;
    case Store::SettingsRx: return BlockKind::Settings;
    case Store::CalibrationRx: return BlockKind::Calibration;
    case Store::RegulationRx: return BlockKind::Regulation;
    case Store::VersionData: return BlockKind::Version;
    default: return std::nullopt;
  }
}

std::size_t WidthOf(kvn::Swap kind) { return kind == kvn::Swap::W ? 2 : 4; }

// A MODBUS frame followed by its CRC (low byte first) has a CRC residue of 0.
bool Acceptable(const std::uint8_t* frame, std::uint8_t address, std::size_t received, std::size_t expected) {
  return expected >= 3 && received >= expected && frame[0] == address && (frame[1] & 0x80) == 0 &&
         kvn::Crc16(frame, expected) == 0;
}

// The verdict the engine records names a fault exactly when the check failed.
void VerdictAgrees(const std::uint8_t* frame, std::uint8_t address, std::size_t received,
                   const kvn::CommandSpec& command, bool accepted) {
  // The request as the engine builds it (a write's data: zeros), in an exact-size copy as well.
  std::uint8_t built[kvn::kFrameSize] = {};
  const std::size_t length =
      kvn::BuildRequest(built, address, command.function, command.firstRegister, command.count);
  const std::vector<std::uint8_t> request(built, built + length);
  const kvn::AnswerVerdict verdict =
      kvn::JudgeExchange(request.data(), length, frame, address, command.function, received, command.expected);
  if ((verdict.fault == kvn::AnswerFault::None) != accepted) std::abort();
}

void Judge(const std::uint8_t* frame, std::uint8_t address, std::size_t received, const kvn::CommandSpec& command) {
  const std::size_t expected = command.expected;
  const bool accepted = kvn::CheckResponse(frame, address, received, expected);
  if (accepted != Acceptable(frame, address, received, expected)) std::abort();
  VerdictAgrees(frame, address, received, command, accepted);
  if (received < expected) return;
  // Bytes beyond the expected length are never examined.
  std::vector<std::uint8_t> longer(frame, frame + received);
  longer.insert(longer.end(), 16, 0xA5);
  if (kvn::CheckResponse(longer.data(), address, longer.size(), expected) != accepted) std::abort();
}

// Converts the block as the engine stores it and checks the table's effect byte for byte.
void ConvertAndCheck(BlockKind kind, const std::uint8_t* wire, std::size_t available) {
  const std::size_t size = kvn::BlockSize(kind);
  if (size > available) std::abort();  // the block must lie inside the answer, before its CRC
  std::vector<std::uint8_t> block(wire, wire + size);
  kvn::ConvertBlock(kind, block.data());

  std::vector<bool> covered(size, false);
  for (const kvn::FieldSwap& field : kvn::BlockSwaps(kind)) {
    const std::size_t width = WidthOf(field.kind);
    if (field.offset + width > size) std::abort();
    for (std::size_t i = 0; i < width; ++i) {
      if (covered[field.offset + i]) std::abort();  // two fields claim one byte
      covered[field.offset + i] = true;
      if (block[field.offset + i] != wire[field.offset + width - 1 - i]) std::abort();
    }
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (!covered[i] && block[i] != wire[i]) std::abort();  // single bytes pass unchanged
  }
  kvn::ConvertBlock(kind, block.data());
  if (std::memcmp(block.data(), wire, size) != 0) std::abort();  // the same call converts back
}

void Repaired(const std::uint8_t* frame, std::size_t received, std::uint8_t address, const kvn::CommandSpec& command) {
  const std::size_t expected = command.expected;
  if (received < expected) return;
  std::vector<std::uint8_t> copy(frame, frame + received);
  copy[0] = address;
  const std::uint16_t crc = kvn::Crc16(copy.data(), expected - 2);
  copy[expected - 2] = static_cast<std::uint8_t>(crc & 0xFF);
  copy[expected - 1] = static_cast<std::uint8_t>(crc >> 8);
  const bool accepted = kvn::CheckResponse(copy.data(), address, copy.size(), expected);
  if (accepted != ((copy[1] & 0x80) == 0)) std::abort();
  VerdictAgrees(copy.data(), address, copy.size(), command, accepted);
  if (!accepted) return;
  if (const auto kind = BlockOf(command.store)) {
    ConvertAndCheck(*kind, copy.data() + kDataOffset, expected - kDataOffset - 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t address = data[0];
  // An exact-size copy, so that a read past what the port delivered is caught.
  const std::vector<std::uint8_t> frame(data + 1, data + size);
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    const kvn::CommandSpec* command = kvn::FindCommand(code);
    if (command == nullptr || command->expected == 0) continue;
    Judge(frame.data(), address, frame.size(), *command);
    Repaired(frame.data(), frame.size(), address, *command);
  }
  return 0;
}
