// The engine's results as posted events: the engine thread posts, the window thread handles them
// in the order posted.
#pragma once

#include <QEvent>
#include <QObject>

#include "link/commands.h"
#include "link/receiver.h"
#include "link/serial_port.h"

namespace kvn {

inline constexpr QEvent::Type kLinkResultEvent = static_cast<QEvent::Type>(WM_LINK_RESULT);
inline constexpr QEvent::Type kPortFailedEvent = static_cast<QEvent::Type>(WM_LINK_RESULT + 1);

// (code, flag) as the engine reported it.
class LinkResultEvent : public QEvent {
 public:
  LinkResultEvent(int code, int flag) : QEvent(kLinkResultEvent), code_(code), flag_(flag) {}
  int code() const { return code_; }
  int flag() const { return flag_; }

 private:
  int code_;
  int flag_;
};

// The engine could not open its port and has ended.
class PortFailedEvent : public QEvent {
 public:
  explicit PortFailedEvent(PortOpenResult result)
      : QEvent(kPortFailedEvent), result_(std::move(result)) {}
  const PortOpenResult& result() const { return result_; }

 private:
  PortOpenResult result_;
};

// A receiver that turns the engine's calls into events posted to `target`; it never blocks the
// engine. Unregister it from its slot before `target` is destroyed.
class LinkEventPoster : public LinkReceiver {
 public:
  explicit LinkEventPoster(QObject* target) : target_(target) {}
  void post(int code, int flag) override;
  void portFailed(const PortOpenResult& result) override;

 private:
  QObject* target_;
};

}  // namespace kvn
