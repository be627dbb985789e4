#include "link/engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#ifdef __linux__
#include <pthread.h>
#endif

#include "link/command_table.h"
#include "link/commands.h"

namespace kvn {
namespace {

// The model name as the controller reports it in registers 0x0404..0x040B.
constexpr std::uint8_t kDeviceName[16] = {'K', 'V', 'N', '5', '4', '1', '2', '-',
                                          '2', '7', 'd', 's', 0, 0, 0, 0};

constexpr int kStartWaitTicks = 20;
constexpr int kFailurePauseTicks = 100;
// After a failed flash command: the load decides at once whether to place it again, and a second
// for every retry would stretch a load over a noisy line. Long enough for the rest of a spoiled
// answer to pass before the next request.
constexpr int kFlashFailurePauseTicks = 10;

std::atomic<bool>* FlagOf(LinkState& state, ReadFlag flag) {
  switch (flag) {
    case ReadFlag::Calibration: return &state.calibrationRead;
    case ReadFlag::Regulation: return &state.regulationRead;
    case ReadFlag::Settings: return &state.settingsRead;
    case ReadFlag::Version: return &state.versionRead;
    case ReadFlag::None: break;
  }
  return nullptr;
}

// Copies a send buffer into the frame under the lock, then converts the copy. The register behind
// the block is not part of it; it goes out as zeros.
template <typename Block>
std::size_t PlaceBlock(LinkState& state, const Block& tx, BlockKind kind, std::uint8_t* data) {
  {
    std::lock_guard lock(state.linkLock);
    std::memcpy(data, &tx, sizeof(Block));
  }
  ConvertBlock(kind, data);
  data[sizeof(Block)] = 0;
  data[sizeof(Block) + 1] = 0;
  return sizeof(Block) + 2;
}

template <typename Block>
void StoreBlock(LinkState& state, Block& rx, BlockKind kind, std::uint8_t* data) {
  ConvertBlock(kind, data);
  std::lock_guard lock(state.linkLock);
  std::memcpy(&rx, data, sizeof(Block));
}

}  // namespace

LinkEngine::LinkEngine(LinkState& state, PortFactory makePort)
    : state_(state), makePort_(std::move(makePort)) {}

LinkEngine::~LinkEngine() { Stop(); }

bool LinkEngine::Start() {
  if (thread_.joinable()) thread_.join();  // an engine that ended on its own (port not opened)
  state_.stopRequest = false;
  state_.engineRunning = false;
  try {
    thread_ = std::thread([this] { LinkThreadProc(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void LinkEngine::Stop() {
  if (!thread_.joinable()) return;
  state_.RequestStop();
  thread_.join();
  state_.engineRunning = false;
  state_.stopRequest = false;
}

int LinkEngine::LinkThreadProc() {
#ifdef __linux__
  pthread_setname_np(pthread_self(), "kvn-link");  // found by name in /proc by the benchmarks
#endif
  currentCommand_ = CMD_ReadStatus;
  ResumeAfter(0);

  std::unique_ptr<SerialPort> port = makePort_();
  const std::string sComPort = "COM" + std::to_string(state_.portNumber.load());
  const PortOpenResult opened = port->open(sComPort);
  if (!opened.ok()) {
    state_.mainWnd.portFailed(opened);
    return 0;
  }
  port->saveLineSettings();
  baud_ = state_.baudIndex.load() == 0 ? 9600 : 19200;
  port->setLine(baud_);
  answerTiming_.Clear();

  // The first request goes out about 200 ms after the port was opened. A stop asked for in that
  // time is honoured here, so the port is free again when the caller's Stop returns.
  state_.SetDelay(kStartWaitTicks);
  state_.WaitForDelay();
  if (!state_.stopRequest.load()) {
    state_.engineRunning = true;
    RunLoop(*port);
  }

  port->restoreLineSettings();
  port->close();
  state_.engineRunning = false;
  state_.stopRequest = false;
  return 1;
}

void LinkEngine::RunLoop(SerialPort& port) {
  while (!state_.stopRequest.load()) {
    const int taken = state_.nextCommand.exchange(0, std::memory_order_acquire);
    const CommandSpec* takenSpec = taken != 0 ? FindCommand(taken) : nullptr;
    if (takenSpec != nullptr) {
      currentCommand_ = taken;
      // A command that cuts into a wait lets the rest of that wait run after it, from the count
      // it finds now.
      TakeRunningWait();
      if (takenSpec->paced && resumeDelay_ != 0) continue;
    } else {
      TakeRunningWait();
      if (resumeDelay_ != 0) {
        state_.WaitForWork();
        continue;
      }
    }

    const CommandSpec* command = FindCommand(currentCommand_);
    port.purgeInput();
    std::memset(bufferRx_, 0, sizeof bufferRx_);
    if (!Perform(port, *command)) {
      state_.mainWnd.post(CMD_ErrorSIO, command->code);
      state_.ClearReadFlags();
      ResumeAfter(command->toLoad ? kFlashFailurePauseTicks : kFailurePauseTicks);
      currentCommand_ = CMD_ReadStatus;
    }
    state_.SetPollDelay(resumeDelay_, resumePollInterval_);
  }
}

void LinkEngine::TakeRunningWait() {
  const LinkState::RunningWait wait = state_.Running();
  resumeDelay_ = wait.ticks;
  resumePollInterval_ = wait.pollInterval;
}

void LinkEngine::ResumeAfter(int ticks) {
  resumeDelay_ = ticks;
  resumePollInterval_ = -1;
}

// One exchange. False when the answer failed its check and the failure path must follow.
bool LinkEngine::Perform(SerialPort& port, const CommandSpec& command) {
  const int code = command.code;
  state_.mainWnd.post(code, 0);
  if (code == CMD_EraseCRC) state_.loadWnd.post(code, 0);  // the load page's signal: all done

  const std::uint8_t address = state_.deviceAddress.load();
  const std::size_t placed = PlacePayload(command);
  assert(placed == (command.function == kWriteMultiple ? 2u * command.count : 0u));
  (void)placed;
  const std::size_t length = BuildRequest(bufferTx_, address, command.function, command.firstRegister, command.count);
  ExchangeTimes times;
  times.start = LineClock::now();
  times.wall = std::chrono::system_clock::now();
  port.write(bufferTx_, length);
  times.written = LineClock::now();

  if (command.expected == 0) {  // reboot and checksum erase: nobody answers
    Record(port, command, address, length, 0, ExchangeVerdict::Sent, 0, times);
    currentCommand_ = command.next;
    ResumeAfter(command.delay);
    return true;
  }

  port.setReadTimeout(command.timeoutMs);
  if (const auto end = answerTiming_.ExpectedEnd(code, port.sentAt(), command.expected, baud_)) {
    port.expectAnswerEnd(*end);
  }
  const std::size_t received = port.read(bufferRx_, command.expected);
  times.readEnd = LineClock::now();
  const bool good = CheckResponse(bufferRx_, address, received, command.expected);
  if (good) {
    answerTiming_.Learn(code, port.sentAt(), received, port.lastByteAt(), port.lastReadWholeWhenLooked(), baud_);
  }
  const AnswerVerdict verdict =
      good ? AnswerVerdict{}
           : JudgeExchange(bufferTx_, length, bufferRx_, address, command.function, received, command.expected);
  Record(port, command, address, length, received, VerdictFor(verdict.fault), verdict.detail, times);

  if (command.store == Store::DeviceName) {
    // A silent or foreign address is an ordinary outcome of a search, not a link error.
    const bool found = good && std::memcmp(bufferRx_ + 3, kDeviceName, sizeof kDeviceName) == 0;
    state_.searchWnd.post(code, found ? 1 : 0);
    currentCommand_ = command.next;
    return true;
  }
  if (!good) {
    state_.lastFailureFault = static_cast<std::uint8_t>(verdict.fault);
    state_.lastFailureDetail = verdict.detail;
    state_.lastFailureBytes = static_cast<int>(received);
    if (command.toLoad) state_.loadWnd.post(code, 0);
    return false;
  }
  StoreAnswer(command);
  Succeeded(command);
  return true;
}

// The response time runs from the request's last byte on the line to the answer's last byte, both
// as the port saw them; a port that cannot tell is timed around its write and read calls instead.
void LinkEngine::Record(const SerialPort& port, const CommandSpec& command, std::uint8_t address,
                        std::size_t requestLength, std::size_t received, ExchangeVerdict verdict,
                        std::uint8_t detail, const ExchangeTimes& times) {
  const std::uint64_t sequence = ++sequence_;
  if (state_.exchangeLog.load(std::memory_order_relaxed) == nullptr) return;  // nobody listens

  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  ExchangeRecord record;
  record.sequence = sequence;
  record.startMicros = duration_cast<microseconds>(times.start.time_since_epoch()).count();
  record.wallMicros = duration_cast<microseconds>(times.wall.time_since_epoch()).count();
  record.command = command.code;
  record.address = address;
  record.requestLength = static_cast<std::uint16_t>(requestLength);
  record.answerLength = static_cast<std::uint16_t>(received);
  record.verdict = verdict;
  record.detail = detail;
  std::memcpy(record.request.data(), bufferTx_, requestLength);
  std::memcpy(record.answer.data(), bufferRx_, received);
  // A write that gave up early leaves the port's moment of the previous frame.
  LineClock::time_point sent = port.sentAt();
  if (sent < times.start) sent = std::max(times.written, times.start + WireTime(requestLength, baud_));
  if (received > 0) {
    LineClock::time_point last = port.lastByteAt();
    if (last < times.start) last = times.readEnd;
    // An answer complete before the request could have left the line by its wire time came over a
    // line without one (a pseudo-terminal): it is timed from the moment the write returned.
    if (last < sent) sent = std::min(times.written, last);
    // Bytes that came at all took some time; a coarse clock must not make it 0 or less.
    record.responseMicros = std::max<std::int64_t>(1, duration_cast<microseconds>(last - sent).count());
  }
  record.sentMicros = duration_cast<microseconds>(sent - times.start).count();
  state_.RecordExchange(record);
}

std::size_t LinkEngine::PlacePayload(const CommandSpec& command) {
  std::uint8_t* data = bufferTx_ + 7;
  auto two = [data](std::uint8_t high, std::uint8_t low) {
    data[0] = high;
    data[1] = low;
    return std::size_t{2};
  };
  switch (command.payload) {
    case Payload::None: return 0;
    case Payload::SettingsTx: return PlaceBlock(state_, state_.settingsTx, BlockKind::Settings, data);
    case Payload::CalibrationTx: return PlaceBlock(state_, state_.calibrationTx, BlockKind::Calibration, data);
    case Payload::RegulationTx: return PlaceBlock(state_, state_.regulationTx, BlockKind::Regulation, data);
    case Payload::SerialNumber: {
      std::lock_guard lock(state_.linkLock);
      std::memcpy(data, reinterpret_cast<const std::uint8_t*>(&state_.versionData) + 2, 4);
      SwapWord(data + 2);
      return 4;
    }
    case Payload::Calibrate: return two(state_.calibChannel.load(), state_.calibPoint.load());
    case Payload::Zero: return two(0, 0);
    case Payload::Outputs: return two(state_.dOutMask.load(), state_.dOutValues.load());
    case Payload::Address: return two(state_.newAddress.load(), state_.newAddress.load());
    case Payload::Dac: {
      const std::uint8_t select = state_.dacSelect.load();
      two(select & 1 ? 1 : 0, state_.dac1Value.load());
      data[2] = select & 2 ? 1 : 0;
      data[3] = state_.dac2Value.load();
      return 4;
    }
    case Payload::DrivePower: return two(0, state_.vfdPower.load());
    case Payload::FlashRecord:
      std::memcpy(data, state_.flashRecord.data(), state_.flashRecord.size());
      return state_.flashRecord.size();
    case Payload::FlashAddress: return two(state_.flashRecord[0], state_.flashRecord[1]);
  }
  return 0;
}

// Keeps what a good answer carries. The data of a read start at offset 3.
void LinkEngine::StoreAnswer(const CommandSpec& command) {
  std::uint8_t* data = bufferRx_ + 3;
  switch (command.store) {
    case Store::Nothing:
    case Store::DeviceName: break;
    case Store::StatusRx: StoreBlock(state_, state_.statusRx, BlockKind::Status, data); break;
    case Store::SettingsRx: StoreBlock(state_, state_.settingsRx, BlockKind::Settings, data); break;
    case Store::CalibrationRx: StoreBlock(state_, state_.calibrationRx, BlockKind::Calibration, data); break;
    case Store::RegulationRx: StoreBlock(state_, state_.regulationRx, BlockKind::Regulation, data); break;
    case Store::VersionData: StoreBlock(state_, state_.versionData, BlockKind::Version, data); break;
    case Store::ReadBack: std::memcpy(state_.readBack.data(), data, state_.readBack.size()); break;
  }
}

void LinkEngine::Succeeded(const CommandSpec& command) {
  if (command.toLoad) state_.loadWnd.post(command.code, 1);
  state_.mainWnd.post(command.code, 1);
  if (std::atomic<bool>* flag = FlagOf(state_, command.flagSet)) *flag = true;
  if (std::atomic<bool>* flag = FlagOf(state_, command.flagCleared)) *flag = false;

  if (command.next == kPollingRule) {
    currentCommand_ = NextAfterStatus();
    // A whole cycle is read: wait pollInterval. A negative interval (a parameter file may hold
    // one) would never count down to 0 and stop polling for good; it counts as no wait, and one
    // beyond the longest wait as that.
    if (currentCommand_ == CMD_ReadStatus) {
      resumeDelay_ = std::clamp(state_.pollInterval.load(), 0, kMaxPollIntervalTicks);
      resumePollInterval_ = resumeDelay_;
    }
  } else {
    currentCommand_ = command.next;
    if (command.delay != kNoDelay) ResumeAfter(command.delay);
  }
}

int LinkEngine::NextAfterStatus() {
  if (!state_.calibrationRead.load()) return CMD_ReadCalibrate;
  if (!state_.regulationRead.load()) return CMD_ReadRegulate;
  if (!state_.settingsRead.load()) return CMD_ReadSettings;
  if (!state_.versionRead.load()) return CMD_ReadVersion;
  return CMD_ReadStatus;
}

}  // namespace kvn
