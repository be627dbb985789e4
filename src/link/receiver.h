// Where the engine's results go: the main window, the search dialog, the load page, kvnctl.
#pragma once

#include <mutex>

#include "link/serial_port.h"

namespace kvn {

class LinkReceiver {
 public:
  virtual ~LinkReceiver() = default;
  // (code, 0) when a command starts, (code, 1) on success, (CMD_ErrorSIO, code) on a failure.
  // Called on the engine thread: hand it over, never block.
  virtual void post(int code, int flag) = 0;
  // The engine could not open its port and has ended. Called on the engine thread.
  virtual void portFailed(const PortOpenResult& /*result*/) {}
};

// One registered receiver. Clearing the slot waits for a post in progress, so once set(nullptr)
// has returned nothing reaches the old receiver again and it may be destroyed.
class ReceiverSlot {
 public:
  void set(LinkReceiver* receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = receiver;
  }
  bool empty() {
    std::lock_guard lock(mutex_);
    return receiver_ == nullptr;
  }
  void post(int code, int flag) {
    std::lock_guard lock(mutex_);
    if (receiver_) receiver_->post(code, flag);
  }
  void portFailed(const PortOpenResult& result) {
    std::lock_guard lock(mutex_);
    if (receiver_) receiver_->portFailed(result);
  }

 private:
  std::mutex mutex_;
  LinkReceiver* receiver_ = nullptr;
};

}  // namespace kvn
