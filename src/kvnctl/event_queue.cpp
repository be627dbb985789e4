#include "kvnctl/event_queue.h"

#include <utility>

#include "link/command_table.h"
#include "link/commands.h"

namespace kvn::cli {

bool ReportCanWait(LinkEvent::Source source, int code, int flag) {
  if (source != LinkEvent::Source::MainWindow || flag != 0 || code == CMD_ErrorSIO) return false;
  const CommandSpec* command = FindCommand(code);
  return command != nullptr && command->expected != 0;  // a reboot's start is all it reports
}

void EventQueue::Push(LinkEvent event) {
  PushQuietly(std::move(event));
  pushed_.notify_one();
}

void EventQueue::PushQuietly(LinkEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

LinkEvent EventQueue::Pop(std::optional<Clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return !events_.empty(); };
  if (deadline) {
    if (!pushed_.wait_until(lock, *deadline, ready)) return LinkEvent{};
  } else {
    pushed_.wait(lock, ready);
  }
  LinkEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void QueueReceiver::post(int code, int flag) {
  LinkEvent event{source_, code, flag, {}, {}};
  // The engine writes the failure's bytes and verdict just before it reports it, and the next
  // failure cannot come before this post returns: read here, they belong to this report.
  if (IsFailureReport(code, flag)) {
    event.failure.bytes = state_.lastFailureBytes.load();
    event.failure.verdict = {static_cast<AnswerFault>(state_.lastFailureFault.load()),
                             state_.lastFailureDetail.load()};
  }
  if (ReportCanWait(source_, code, flag)) {
    events_.PushQuietly(std::move(event));
  } else {
    events_.Push(std::move(event));
  }
}

void QueueReceiver::portFailed(const PortOpenResult& result) {
  events_.Push(LinkEvent{LinkEvent::Source::PortFailure, 0, 0, {}, result});
}

// The main window hears of a failure as (CMD_ErrorSIO, code); the load receiver as (code, 0),
// except for the checksum erase, whose (131, 0) means that the load is complete.
bool QueueReceiver::IsFailureReport(int code, int flag) const {
  switch (source_) {
    case LinkEvent::Source::MainWindow: return code == CMD_ErrorSIO;
    case LinkEvent::Source::Load: return flag == 0 && code != CMD_EraseCRC;
    default: return false;
  }
}

}  // namespace kvn::cli
