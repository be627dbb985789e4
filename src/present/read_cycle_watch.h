// Tells when the window has shown one full read cycle: every parameter block and the version
// read, and then a status refresh, so that every view holds the controller's data.
#pragma once

namespace kvn {

class ReadCycleWatch {
 public:
  // Feeds a link result the window has handled; true once the cycle is complete.
  bool Note(int code, int flag);
  bool Complete() const { return complete_; }

 private:
  bool calibration_ = false;
  bool regulation_ = false;
  bool settings_ = false;
  bool version_ = false;
  bool complete_ = false;
};

}  // namespace kvn
