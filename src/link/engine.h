// The link engine: one thread that owns the serial port, polls the controller and performs the
// commands placed in LinkState::nextCommand. It answers only through the receivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "link/answer_timing.h"
#include "link/exchange_record.h"
#include "link/frames.h"
#include "link/line_timing.h"
#include "link/link_state.h"
#include "link/serial_port.h"

namespace kvn {

struct CommandSpec;

class LinkEngine {
 public:
  using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

  explicit LinkEngine(LinkState& state, PortFactory makePort = MakeSerialPort);
  ~LinkEngine();
  LinkEngine(const LinkEngine&) = delete;
  LinkEngine& operator=(const LinkEngine&) = delete;

  // Clears the handshake flags and starts the thread; false if it cannot be created. The caller
  // starts its 10 ms tick source first.
  bool Start();
  // Asks the engine to stop and waits until it has restored and closed the port. Returns at once
  // when no engine runs. The caller stops its tick source first: the engine never needs a tick
  // to stop, not even in its start wait.
  void Stop();

 private:
  int LinkThreadProc();
  void RunLoop(SerialPort& port);
  bool Perform(SerialPort& port, const CommandSpec& command);
  struct ExchangeTimes {
    LineClock::time_point start;    // before the write
    std::chrono::system_clock::time_point wall;
    LineClock::time_point written;  // the write returned
    LineClock::time_point readEnd;  // the read returned
  };
  // Hands the exchange just performed to the exchange log in place, if any.
  void Record(const SerialPort& port, const CommandSpec& command, std::uint8_t address,
              std::size_t requestLength, std::size_t received, ExchangeVerdict verdict, std::uint8_t detail,
              const ExchangeTimes& times);
  // Places the data of a write at offset 7 of bufferTx, in wire order; returns their length.
  std::size_t PlacePayload(const CommandSpec& command);
  void StoreAnswer(const CommandSpec& command);
  void Succeeded(const CommandSpec& command);
  int NextAfterStatus();
  // The wait that follows the exchange: the rest of the one running now, or a new one of `ticks`.
  void TakeRunningWait();
  void ResumeAfter(int ticks);

  LinkState& state_;
  PortFactory makePort_;
  std::thread thread_;

  // The engine's own locals; they start afresh with every start.
  std::uint8_t bufferTx_[kFrameSize] = {};
  std::uint8_t bufferRx_[kFrameSize] = {};
  int currentCommand_ = 0;
  int resumeDelay_ = 0;
  int resumePollInterval_ = -1;  // the poll interval resumeDelay_ waits out; -1 for another wait
  int baud_ = 19200;
  AnswerTiming answerTiming_;  // when each command's answers come on this line
  std::uint64_t sequence_ = 0;  // exchanges performed by this engine, over all its runs
};

}  // namespace kvn
