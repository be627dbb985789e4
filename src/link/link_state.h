// The one record through which the window thread and the link engine work together. The program
// owns exactly one; tests make their own.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "link/blocks.h"
#include "link/exchange_log.h"
#include "link/receiver.h"
#include "link/tick_clock.h"

namespace kvn {

// The longest wait between status cycles, in ticks: 10 s, so the live view never stands still for
// long whatever a parameter file holds.
inline constexpr int kMaxPollIntervalTicks = 1000;

struct LinkState {
  // Port, device and timing.
  std::atomic<std::uint8_t> deviceAddress{0x70};
  std::atomic<int> portNumber{1};
  std::atomic<int> baudIndex{1};     // 0 = 9600, otherwise 19200
  std::atomic<int> pollInterval{25};  // ticks of 10 ms between status cycles
  std::atomic<int> nextCommand{0};    // hand-over slot: 0 = nothing placed
  std::atomic<bool> stopRequest{false};
  // Bytes the port delivered in the last failed exchange, written before (CMD_ErrorSIO, code) is
  // posted: 0 means the controller was silent, more that it answered wrongly.
  std::atomic<int> lastFailureBytes{0};
  // Why that exchange failed, and its detail (exception code, foreign address); written with
  // lastFailureBytes.
  std::atomic<std::uint8_t> lastFailureFault{0};  // an AnswerFault
  std::atomic<std::uint8_t> lastFailureDetail{0};
  std::atomic<bool> engineRunning{false};

  // Where the engine records every exchange it performs; nullptr: nowhere. A front end may set it
  // at any time when it was nullptr. To clear or replace it while an engine may run, use
  // SwapExchangeLog: once that returns the engine no longer touches the previous log, and its
  // owner may drain and destroy it.
  std::atomic<ExchangeLog*> exchangeLog{nullptr};
  // Front end side: puts `log` (or nullptr) in place and returns the previous log once the engine
  // is done with it. Waits at most for one record being added.
  ExchangeLog* SwapExchangeLog(ExchangeLog* log);
  // Engine side: adds the record to the log in place, if any.
  void RecordExchange(const ExchangeRecord& record);

  ReceiverSlot mainWnd;
  ReceiverSlot searchWnd;
  ReceiverSlot loadWnd;

  // Read flags: a block has been read since the flag was last cleared.
  std::atomic<bool> calibrationRead{false};
  std::atomic<bool> regulationRead{false};
  std::atomic<bool> settingsRead{false};
  std::atomic<bool> versionRead{false};

  // linkLock guards the receive and send buffers and versionData, for whole-block copies only;
  // it is never held across port I/O, a post or a dialog.
  std::mutex linkLock;
  StatusBlock statusRx{};
  SettingsBlock settingsRx{};
  SettingsBlock settingsTx{};
  CalibrationBlock calibrationRx{};
  CalibrationBlock calibrationTx{};
  RegulationBlock regulationRx{};
  RegulationBlock regulationTx{};
  VersionBlock versionData{};

  // Window copies: touched by the window thread (or kvnctl's main thread) alone.
  StatusBlock statusCopy{};
  SettingsBlock settingsCopy{};
  CalibrationBlock calibrationCopy{};
  RegulationBlock regulationCopy{};
  std::string paramFilePath;
  std::array<std::uint8_t, 3> addressPad{};  // the parameter file's bytes 261..263, carried as read

  // Argument fields: written before the command is placed, read by the engine after taking it.
  std::atomic<std::uint8_t> newAddress{0};
  std::atomic<std::uint8_t> dOutMask{0};
  std::atomic<std::uint8_t> dOutValues{0};
  std::atomic<std::uint8_t> dacSelect{0};
  std::atomic<std::uint8_t> dac1Value{0};
  std::atomic<std::uint8_t> dac2Value{0};
  std::atomic<std::uint8_t> vfdPower{0};
  std::atomic<std::uint8_t> calibChannel{0};
  std::atomic<std::uint8_t> calibPoint{0};

  // Flash transfer: flashRecord is written before 129, 130 or 133 is placed; readBack by the
  // engine before it posts the success of 133.
  std::array<std::uint8_t, 130> flashRecord{};
  std::array<std::uint8_t, 128> readBack{};

  // Window side: hand a command to the engine. A code placed before the engine took the previous
  // one replaces it. Refused (false) while a flash transfer runs, so that no command can replace
  // a flash command waiting for its delay.
  bool PlaceCommand(int code);
  // The flash loader's own way to place its commands, and to say when its transfer runs.
  void PlaceFlashCommand(int code);
  void SetTransferActive(bool active) { transferActive_.store(active); }
  bool TransferActive() const { return transferActive_.load(); }
  // Window side: a new poll interval. The wait between two status cycles that runs now takes it at
  // once, counted from that wait's start: a shorter interval ends the wait early, a longer one
  // stretches it. Other waits (the start, the quiet after a reboot, the pause after a failure) do
  // not change.
  void SetPollInterval(int ticks);
  // Driven ticks (tests): one tick of 10 ms goes by. True when this tick ended the wait. Ignored
  // while the ticks follow the steady clock.
  bool Tick();
  // The ticks left of the engine's wait, 0 when none runs; read off the tick it ends at.
  int DelayTicks() const;
  // Where the ticks come from (see tick_clock.h): the steady clock on the grid from `origin`, or
  // ticks driven by hand. A running wait keeps the ticks it had left across the change.
  void RunOnSteadyClock(TickTime origin);
  void RunOnDrivenTicks();
  // Asks a running engine to stop at the top of its next pass.
  void RequestStop();
  void ClearReadFlags();
  // One whole-block copy between a shared buffer and a window copy, under linkLock.
  template <typename Block>
  void CopyBlock(const Block& from, Block& to) {
    std::lock_guard lock(linkLock);
    to = from;
  }

  // Engine side: starts a wait of `ticks` ticks (none for 0 or less) and returns at once.
  void SetDelay(int ticks);
  // The same for the wait between two status cycles of `interval` ticks, `ticks` of which are left
  // (fewer when the rest of a wait follows a command that cut into it).
  void SetPollDelay(int ticks, int interval);
  // The running wait's ticks left, and the poll interval it waits out (-1 for another wait).
  struct RunningWait {
    int ticks;
    int pollInterval;
  };
  RunningWait Running() const;
  // Blocks until a command is placed, the wait has run out or a stop is requested. Never spins:
  // on the steady clock it sleeps until the time of the wait's last tick.
  void WaitForWork();
  // Blocks until the wait has run out or a stop is requested; ignores placed commands.
  void WaitForDelay();
  // How often the engine has gone to sleep in one of the waits: a test that drives the ticks
  // waits for it to grow to know that the engine has done all it can.
  unsigned IdleCount() const { return idleCount_.load(); }

 private:
  void Wake();
  template <typename Ready>
  void Sleep(Ready ready);
  long long NowLocked() const;
  long long TicksLeftLocked() const;
  // When the running wait ends on the steady clock; none with driven ticks.
  std::optional<TickTime> WaitEndTime() const;

  // tickMutex_ guards the tick clock and the wait; it is taken after wakeMutex_, never before.
  mutable std::mutex tickMutex_;
  std::optional<TickTime> origin_;  // set: the steady clock; none: driven ticks
  long long drivenTicks_ = 0;
  long long waitEnd_ = 0;  // the tick at which the engine's wait ends
  int pollWaitInterval_ = -1;  // the interval the wait waits out; -1 for a wait of another kind
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::atomic<unsigned> idleCount_{0};
  std::atomic<bool> transferActive_{false};
  std::atomic<bool> recording_{false};  // the engine is adding to the log it loaded
};

}  // namespace kvn
