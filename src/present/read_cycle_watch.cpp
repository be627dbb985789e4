/*
 * Latches completion once every block read and the version read have succeeded and a later status
 * read succeeds. A result whose flag is not 1, or an SIO error, leaves the state as it was.
 */
#include "present/read_cycle_watch.h"

#include "link/commands.h"

namespace kvn {

bool ReadCycleWatch::Note(int code, int flag) {
  if (flag != 1 || code == CMD_ErrorSIO) return complete_;
  switch (code) {
    case CMD_ReadCalibrate: calibration_ = true; break;
    case CMD_ReadRegulate: regulation_ = true; break;
    case CMD_ReadSettings: settings_ = true; break;
    case CMD_ReadVersion: version_ = true; break;
    case CMD_ReadStatus:
      // A status read that arrives before all four reads have been seen changes nothing. The four
      // may arrive in any order.
      if (calibration_ && regulation_ && settings_ && version_) complete_ = true;
      break;
    default: break;
  }
  return complete_;
}

}  // namespace kvn
