/*
 * Does nothing here, since POSIX timed waits already end finely; raised_ stays false.
 */
#include "link/timer_resolution.h"

namespace kvn {

FineTimerResolution::FineTimerResolution() = default;
FineTimerResolution::~FineTimerResolution() = default;

}  // namespace kvn
