/*
 * Asks Windows for a 1 ms timer period while the object lives.
 */
#include "link/timer_resolution.h"

#include <windows.h>
#include <timeapi.h>

namespace kvn {
namespace {

constexpr UINT kPeriodMs = 1;

}  // namespace

FineTimerResolution::FineTimerResolution() : raised_(::timeBeginPeriod(kPeriodMs) == TIMERR_NOERROR) {}

FineTimerResolution::~FineTimerResolution() {
  // Ends the period only if it was granted, so begin and end calls stay paired.
  if (raised_) ::timeEndPeriod(kPeriodMs);
}

}  // namespace kvn
