// The soak's main-window receiver. On the engine thread it follows every exchange as the engine
// reports it and checks, at the moment of each report:
//   - a good read stored exactly the data of the frame the line delivered, and that frame was
//     whole and correct; the parameter blocks and the status also equal what the device holds;
//   - a failed exchange left the block's receive buffer as the last good read left it;
//   - the first request after a failure is a status read, and how many ticks lay between.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "link/tick_clock.h"
#include "bench/soak/tap_port.h"
#include "link/blocks.h"
#include "link/link_state.h"
#include "sim/simulator.h"

namespace kvn::soak {

// The blocks of the polling cycle, with the names the simulator logs their reads under.
struct PolledBlock {
  int code;
  std::string_view simCommand;
  BlockKind kind;
  std::optional<sim::Block> deviceImage;  // the parameter blocks the device keeps as images
};

const PolledBlock* FindPolledBlock(int code);

struct Exchange {
  int code = 0;
  bool succeeded = false;
  bool failed = false;
};

struct MonitorFigures {
  long blocksChecked = 0;
  long blocksWrong = 0;          // stored data that the device did not send or does not hold
  long buffersChangedByError = 0;
  long misorderedPosts = 0;      // a result without its request, or a request left without result
  long resumesNotStatus = 0;
  long resumes = 0;
  long resumeTicksMin = -1;
  long resumeTicksMax = -1;
  long resumeTicksSum = 0;
};

class ExchangeMonitor final : public LinkReceiver {
 public:
  ExchangeMonitor(LinkState& state, sim::Simulator& sim, const LastRead& lastRead,
                  const TickClock& ticker, std::size_t expectedExchanges);

  void post(int code, int flag) override;

  // Blocks until `count` exchanges have started or `idle` passed without a new one; false then.
  bool WaitForExchanges(std::size_t count, std::chrono::milliseconds idle);
  std::size_t exchangeCount();
  // Only once the engine has stopped.
  const std::vector<Exchange>& exchanges() const { return exchanges_; }
  const MonitorFigures& figures() const { return figures_; }

 private:
  void Requested(int code);
  void Succeeded(int code);
  void Failed(int code);
  bool StoredWhatTheDeviceSent(const PolledBlock& block);
  std::optional<std::vector<std::uint8_t>> DeviceHolds(const PolledBlock& block);
  std::vector<std::uint8_t> ReceiveBuffer(BlockKind kind);

  LinkState& state_;
  sim::Simulator& sim_;
  const LastRead& lastRead_;
  const TickClock& ticker_;

  std::mutex mutex_;  // exchanges_ between the engine thread and the waiting main thread
  std::condition_variable started_;
  std::vector<Exchange> exchanges_;

  // Engine thread only.
  MonitorFigures figures_;
  long failureTick_ = -1;  // the tick count when the last failure was reported, until the next request
  std::array<std::vector<std::uint8_t>, 5> lastGood_;  // by BlockKind
  std::vector<std::uint8_t> firstVersion_;
};

}  // namespace kvn::soak
