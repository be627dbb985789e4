/*
 * Drives one kvnctl session over the engine's event queue. Next pops events under the run's
 * deadline or an earlier one the caller sets, does the window's work for each command result,
 * counts failures in a row and turns port failures, interrupts and the time limit into
 * CommandFailure. Place puts a command out, and AwaitSuccess or AwaitResult then loops over Next
 * until that command's result arrives. FailureText and FailedExchangeText give a failed exchange
 * the same words as the exchange records.
 */
#include "kvnctl/conversation.h"

#include <utility>

#include "app/controller_journal.h"
#include "kvnctl/failure.h"
#include "link/commands.h"
#include "link/exchange_record.h"
#include "present/format.h"
#include "present/poll_line.h"
#include "present/port_failure.h"
#include "present/status_rows.h"

namespace kvn::cli {
namespace {

// The standard meanings of the MODBUS exception codes.
const char* ExceptionMeaning(int code) {
  // Codes 7 and 9 are not listed, so they take the default text.
  switch (code) {
    case 1: return "illegal function";
    case 2: return "illegal data address";
    case 3: return "illegal data value";
    case 4: return "server device failure";
    case 5: return "acknowledge";
    case 6: return "server device busy";
    case 8: return "memory parity error";
    case 10: return "gateway path unavailable";
    case 11: return "gateway target device failed to respond";
    default: return "not a standard exception";
  }
}

const char* NameOf(int code) {
  const char* name = CommandName(code);
  return name != nullptr ? name : "unknown command";
}

}  // namespace

std::string FailedExchangeText(int code, const ExchangeFailure& failure) {
  const char* name = NameOf(code);
  const std::uint8_t detail = failure.verdict.detail;
  // Zero bytes received is reported as no answer, whatever the verdict says.
  if (failure.bytes == 0) return Sprintf("%s: no answer", name);
  // By the verdict the exchange records carry, so that a failure reads the same in both.
  switch (VerdictFor(failure.verdict.fault)) {
    case ExchangeVerdict::Exception:
      return Sprintf("%s: exception %d (%s)", name, detail, ExceptionMeaning(detail));
    case ExchangeVerdict::WrongAddress: return Sprintf("%s: answer from another address, 0x%02X", name, detail);
    case ExchangeVerdict::Short: return Sprintf("%s: short answer (%d bytes received)", name, failure.bytes);
    case ExchangeVerdict::Crc: return Sprintf("%s: CRC error (%d bytes received)", name, failure.bytes);
    case ExchangeVerdict::UnexpectedEcho:
      return Sprintf("%s: echo of the request (%d bytes received)", name, failure.bytes);
    case ExchangeVerdict::Garbage:
      return Sprintf("%s: garbage on the line (%d bytes received)", name, failure.bytes);
    case ExchangeVerdict::NoAnswer:
    case ExchangeVerdict::Good:
    case ExchangeVerdict::Sent: break;
  }
  // Verdicts without a text of their own fall back to a generic wrong answer with the byte count.
  return Sprintf("%s: wrong answer (%d bytes received)", name, failure.bytes);
}

std::string Conversation::FailureText(int code, const ExchangeFailure& failure) const {
  // COMn with the device behind it, as the engine opened it.
  std::string port = portLabel_;
  // The device is appended only when the resolved name exists and differs from the label, e.g.
  // "COM3 = /dev/ttyUSB0".
  const std::string device = ResolvePortName(portLabel_);
  if (!device.empty() && device != port) port += " = " + device;
  return FailedExchangeText(code, failure) +
         Sprintf(" (port %s, address 0x%02X, %d baud)", port.c_str(), state_.deviceAddress.load(),
                 state_.baudIndex.load() == 0 ? 9600 : 19200);
}

Conversation::Conversation(LinkState& state, EventQueue& events, const RunLimits& limits,
                           std::string portLabel, ControllerJournal* journal)
    : state_(state), events_(events), limits_(limits), portLabel_(std::move(portLabel)), journal_(journal) {
  // The run's deadline is fixed here, so the time limit counts from construction, not from the
  // first command.
  if (limits_.time) deadline_ = Clock::now() + *limits_.time;
}

LinkEvent Conversation::Next() { return Next(std::nullopt); }

LinkEvent Conversation::Next(std::optional<Clock::time_point> until) {
  std::optional<Clock::time_point> deadline = deadline_;
  // The earlier deadline wins: with the run's deadline 10 s away and until 2 s away, the pop waits
  // 2 s.
  if (until && (!deadline || *until < *deadline)) deadline = until;
  const LinkEvent event = events_.Pop(deadline);
  // A wait of the caller's own that ends is no time limit of the run.
  if (event.source == LinkEvent::Source::Timeout && deadline != deadline_) return event;
  switch (event.source) {
    case LinkEvent::Source::Timeout:
      // With callerEndsRun, a timeout or an interrupt is only returned, and the caller decides
      // what to do.
      if (!limits_.callerEndsRun) TimeLimitPassed();
      break;
    case LinkEvent::Source::PortFailure:
      throw CommandFailure(kExitNoAnswer, PortFailureCliText(portLabel_, event.port));
    case LinkEvent::Source::Interrupt:
      if (!limits_.callerEndsRun) throw CommandFailure(kExitInterrupted, "interrupted");
      break;
    case LinkEvent::Source::MainWindow:
      // The fresh block is copied before the journal and the hook see the result, so both find the
      // updated copy.
      DoWindowWork(event.code, event.flag);
      if (journal_ != nullptr) journal_->OnResult(event.code, event.flag);
      // For CMD_ErrorSIO the flag carries the code of the command that failed.
      if (event.code == CMD_ErrorSIO) {
        NoteFailure(event);
      } else if (event.flag == 1) {
        // Only a result with flag 1 ends a streak of failures; other flags leave the count as it
        // is.
        failuresInARow_ = 0;
      }
      if (hook_) hook_(event.code, event.flag);
      break;
    case LinkEvent::Source::Search:
    case LinkEvent::Source::Load: break;
  }
  return event;
}

void Conversation::Place(int code) {
  // A refused placement fails the command at once; the message names a running flash transfer.
  if (!state_.PlaceCommand(code)) {
    throw CommandFailure(kExitWrongAnswer, Sprintf("%s refused: a flash transfer runs", NameOf(code)));
  }
}

void Conversation::AwaitSuccess(int code) {
  for (;;) {
    const LinkEvent event = Next();
    if (event.source != LinkEvent::Source::MainWindow) continue;
    if (event.code == code && event.flag == 1) return;
    // Only a failure of this very code ends the wait. Failures of other commands are counted in
    // Next, which still throws once the streak limit is reached.
    if (event.code == CMD_ErrorSIO && event.flag == code) {
      throw CommandFailure(ExitForFailedExchange(event.failure.bytes), FailureText(code, event.failure));
    }
  }
}

void Conversation::AwaitResult(int code, int flag) {
  for (;;) {
    const LinkEvent event = Next();
    // No failure check here: a failed exchange ends the wait only through the streak limit or the
    // time limit in Next.
    if (event.source == LinkEvent::Source::MainWindow && event.code == code && event.flag == flag) return;
  }
}

// What the window does with a result before it counts it: take the fresh block into its copy.
void Conversation::DoWindowWork(int code, int flag) {
  switch (ReactToResult(code, flag).work) {
    case ResultWork::Status:
      state_.CopyBlock(state_.statusRx, state_.statusCopy);
      // The controller restarted: its settings, calibration and version are read afresh.
      if (RestartReported(state_.statusCopy)) {
        state_.settingsRead = false;
        state_.calibrationRead = false;
        state_.versionRead = false;
      }
      break;
    case ResultWork::Calibration: state_.CopyBlock(state_.calibrationRx, state_.calibrationCopy); break;
    case ResultWork::Settings: state_.CopyBlock(state_.settingsRx, state_.settingsCopy); break;
    case ResultWork::Regulation: state_.CopyBlock(state_.regulationRx, state_.regulationCopy); break;
    // A written address takes effect only when its result arrives, so later exchanges use the new
    // one.
    case ResultWork::WriteAddress: state_.deviceAddress = state_.newAddress.load(); break;
    case ResultWork::Version:  // shown straight from versionData
    case ResultWork::None: break;
  }
}

void Conversation::NoteFailure(const LinkEvent& event) {
  ++failuresInARow_;
  lastFailedCode_ = event.flag;
  lastFailure_ = event.failure;
  // A limit of 0 turns the check off; with a limit of 3, the third failure in a row throws.
  if (limits_.failuresInARow > 0 && failuresInARow_ >= limits_.failuresInARow) {
    throw CommandFailure(ExitForFailedExchange(lastFailure_.bytes),
                         Sprintf("%d exchanges in a row failed, the last one %s", failuresInARow_,
                                 FailureText(lastFailedCode_, lastFailure_).c_str()));
  }
}

// A controller that answered wrongly at least last time is not reported as silent.
void Conversation::TimeLimitPassed() const {
  // Reached only from a timeout of the run's own deadline; %g drops trailing zeros, so 30 s reads
  // "30 s".
  const double seconds = std::chrono::duration<double>(*limits_.time).count();
  std::string text = Sprintf("no result within the time limit of %g s", seconds);
  // Until a failure has been noted, lastFailedCode_ keeps 0 and the text has no last exchange.
  if (lastFailedCode_ != 0) {
    text += "; last failed exchange " + FailureText(lastFailedCode_, lastFailure_);
  }
  // The exit code follows the bytes of the last failed exchange, so a controller that last
  // answered wrongly is not reported as silent.
  throw CommandFailure(ExitForFailedExchange(lastFailure_.bytes), text);
}

}  // namespace kvn::cli
