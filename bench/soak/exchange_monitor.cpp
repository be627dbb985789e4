/*
 * Follows each exchange the engine reports and checks what it stored. post routes reports: a
 * request appends an Exchange, and a success or failure closes the latest one. exchanges_ is
 * shared under mutex_ with the main thread blocked in WaitForExchanges. On success the receive
 * buffer is turned back to wire order and compared with the frame TapPort caught and with the
 * simulated device. On failure the buffer must equal the copy kept from the block's last good
 * read, and the failure's tick count is held until the next request so the pause can be measured.
 */
#include "bench/soak/exchange_monitor.h"

#include <algorithm>
#include <cstring>

#include "link/command_table.h"
#include "link/commands.h"
#include "link/frames.h"

namespace kvn::soak {
namespace {

// FindPolledBlock searches this table; a code missing from it gets no block check. Status and
// version have no device image, so status is compared with statusImage and version with the first
// version read.
constexpr PolledBlock kPolledBlocks[] = {
    {CMD_ReadStatus, "status", BlockKind::Status, std::nullopt},
    {CMD_ReadCalibrate, "read-calibration", BlockKind::Calibration, sim::Block::Calibration},
    {CMD_ReadRegulate, "read-regulation", BlockKind::Regulation, sim::Block::Regulation},
    {CMD_ReadSettings, "read-settings", BlockKind::Settings, sim::Block::Settings},
    {CMD_ReadVersion, "read-version", BlockKind::Version, std::nullopt},
};

constexpr std::size_t kDataOffset = 3;  // address, function, byte count

// Copies the object's raw bytes in host order, padding included.
template <typename Block>
std::vector<std::uint8_t> BytesOf(const Block& block) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
  return {bytes, bytes + sizeof(Block)};
}

// lastGood_ has five slots, so every BlockKind used here must convert to 0 through 4.
std::size_t IndexOf(BlockKind kind) { return static_cast<std::size_t>(kind); }

// A whole function 3 answer of the device: its address, the byte count of the request, a
// correct CRC.
bool WholeAnswer(const std::vector<std::uint8_t>& frame, const CommandSpec& command, std::uint8_t address) {
  // The byte count is two per register, so a read of 10 registers needs 20. A Modbus CRC-16
  // computed over a frame including its own CRC bytes gives 0 when they match.
  return frame.size() == command.expected && frame[0] == address && frame[1] == kReadHolding &&
         frame[2] == 2 * command.count && Crc16(frame.data(), frame.size()) == 0;
}

}  // namespace

const PolledBlock* FindPolledBlock(int code) {
  const auto* found = std::find_if(std::begin(kPolledBlocks), std::end(kPolledBlocks),
                                   [code](const PolledBlock& block) { return block.code == code; });
  return found == std::end(kPolledBlocks) ? nullptr : found;
}

ExchangeMonitor::ExchangeMonitor(LinkState& state, sim::Simulator& sim, const LastRead& lastRead,
                                 const TickClock& ticker, std::size_t expectedExchanges)
    : state_(state), sim_(sim), lastRead_(lastRead), ticker_(ticker) {
  // Reserved up front, so the soak's own bookkeeping does not show as growth of the process.
  exchanges_.reserve(expectedExchanges + 16);
  // Taken at construction, so a failure before any good read is compared with the starting
  // buffers.
  for (const PolledBlock& block : kPolledBlocks) lastGood_[IndexOf(block.kind)] = ReceiveBuffer(block.kind);
}

void ExchangeMonitor::post(int code, int flag) {
  // For a link error the second argument carries the failed command's code, which Failed matches
  // against the open exchange.
  if (code == CMD_ErrorSIO) {
    Failed(flag);
  } else if (flag == 0) {
    Requested(code);
  } else {
    Succeeded(code);
  }
}

void ExchangeMonitor::Requested(int code) {
  // failureTick_ is non-negative only between a failure and the next request. A failure at tick
  // 500 followed by a request at tick 601 records 101.
  if (failureTick_ >= 0) {
    const long ticks = ticker_.count() - failureTick_;
    failureTick_ = -1;
    ++figures_.resumes;
    figures_.resumeTicksSum += ticks;
    // -1 means no resume seen yet.
    figures_.resumeTicksMin = figures_.resumeTicksMin < 0 ? ticks : std::min(figures_.resumeTicksMin, ticks);
    figures_.resumeTicksMax = std::max(figures_.resumeTicksMax, ticks);
    if (code != CMD_ReadStatus) ++figures_.resumesNotStatus;
  }
  std::lock_guard lock(mutex_);
  // An exchange with neither result set means its result was never reported.
  if (!exchanges_.empty() && !exchanges_.back().succeeded && !exchanges_.back().failed) ++figures_.misorderedPosts;
  exchanges_.push_back(Exchange{code});
  started_.notify_all();
}

void ExchangeMonitor::Succeeded(int code) {
  {
    std::lock_guard lock(mutex_);
    // A result must belong to the latest request; if it does not, nothing else is checked.
    if (exchanges_.empty() || exchanges_.back().code != code) {
      ++figures_.misorderedPosts;
      return;
    }
    exchanges_.back().succeeded = true;
  }
  if (const PolledBlock* block = FindPolledBlock(code)) {
    ++figures_.blocksChecked;
    if (!StoredWhatTheDeviceSent(*block)) ++figures_.blocksWrong;
    // Becomes the reference for later failures, even when the check above found it wrong.
    lastGood_[IndexOf(block->kind)] = ReceiveBuffer(block->kind);
  }
}

void ExchangeMonitor::Failed(int code) {
  // Taken before the order check, so a misordered failure still restarts the pause count.
  failureTick_ = ticker_.count();
  {
    std::lock_guard lock(mutex_);
    if (exchanges_.empty() || exchanges_.back().code != code) {
      ++figures_.misorderedPosts;
      return;
    }
    exchanges_.back().failed = true;
  }
  if (const PolledBlock* block = FindPolledBlock(code)) {
    if (ReceiveBuffer(block->kind) != lastGood_[IndexOf(block->kind)]) ++figures_.buffersChangedByError;
  }
}

// The receive buffer, turned back into wire order, must be the data of the whole answer that the
// line delivered in this exchange, and that must be what the device holds.
bool ExchangeMonitor::StoredWhatTheDeviceSent(const PolledBlock& block) {
  const CommandSpec& command = *FindCommand(block.code);
  const std::vector<std::uint8_t>& frame = lastRead_.bytes;
  // Only the engine's latest single read is compared, so the whole answer must have come in that
  // one read.
  if (!WholeAnswer(frame, command, state_.deviceAddress.load())) return false;

  std::vector<std::uint8_t> wire = ReceiveBuffer(block.kind);
  ConvertBlock(block.kind, wire.data());
  // The stored data must match the bytes that follow the three-byte header.
  if (!std::equal(wire.begin(), wire.end(), frame.begin() + kDataOffset)) return false;

  const std::optional<std::vector<std::uint8_t>> held = DeviceHolds(block);
  // The device image may be longer; only its leading bytes are compared.
  if (held) return held->size() >= wire.size() && std::equal(wire.begin(), wire.end(), held->begin());
  // The version registers never change: every read must bring the first one's bytes.
  if (firstVersion_.empty()) firstVersion_ = wire;
  return wire == firstVersion_;
}

// The register image the device would answer now. The soak freezes the device's live values, so
// its status image stays as the last read found it.
std::optional<std::vector<std::uint8_t>> ExchangeMonitor::DeviceHolds(const PolledBlock& block) {
  if (block.deviceImage) return sim_.device().block(*block.deviceImage);
  if (block.kind == BlockKind::Status) return sim_.device().statusImage();
  return std::nullopt;
}

std::vector<std::uint8_t> ExchangeMonitor::ReceiveBuffer(BlockKind kind) {
  // The receive buffers are written by the engine under linkLock.
  std::lock_guard lock(state_.linkLock);
  switch (kind) {
    case BlockKind::Status: return BytesOf(state_.statusRx);
    case BlockKind::Settings: return BytesOf(state_.settingsRx);
    case BlockKind::Calibration: return BytesOf(state_.calibrationRx);
    case BlockKind::Regulation: return BytesOf(state_.regulationRx);
    case BlockKind::Version: return BytesOf(state_.versionData);
  }
  return {};
}

bool ExchangeMonitor::WaitForExchanges(std::size_t count, std::chrono::milliseconds idle) {
  std::unique_lock lock(mutex_);
  while (exchanges_.size() < count) {
    const std::size_t seen = exchanges_.size();
    // Each new exchange restarts the idle wait, so the whole call can run far longer than idle.
    if (!started_.wait_for(lock, idle, [&] { return exchanges_.size() != seen; })) return false;
  }
  return true;
}

std::size_t ExchangeMonitor::exchangeCount() {
  std::lock_guard lock(mutex_);
  return exchanges_.size();
}

}  // namespace kvn::soak
