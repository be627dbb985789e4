/*
 * Learns a turnaround per command code from timed answers and uses it to foresee when an answer of
 * known length ends.
 */
#include "link/answer_timing.h"

#include <algorithm>

namespace kvn {

std::optional<LineClock::time_point> AnswerTiming::ExpectedEnd(int code, LineClock::time_point sent,
                                                               std::size_t bytes, int baud) const {
  const auto known = estimates_.find(code);
  if (known == estimates_.end() || sent == LineClock::time_point{}) return std::nullopt;
  return sent + known->second.turnaround + WireTime(bytes, baud);
}

void AnswerTiming::Learn(int code, LineClock::time_point sent, std::size_t bytes, LineClock::time_point lastByteAt,
                         bool wholeWhenLooked, int baud) {
  if (sent == LineClock::time_point{} || lastByteAt == LineClock::time_point{}) return;
  const LineClock::duration step = WireTime(1, baud) / 4;
  // The turnaround this answer shows: the last byte's time, less the answer's wire time, less the
  // send time.
  const LineClock::duration measured = lastByteAt - WireTime(bytes, baud) - sent;
  const auto known = estimates_.find(code);
  if (known == estimates_.end()) {
    // A command's first timed answer sets its estimate outright.
    estimates_[code] = Estimate{measured, 0};
    return;
  }
  Estimate& estimate = known->second;
  if (wholeWhenLooked) {
    // The move doubles with each such answer in a row, up to 64 steps: the fourth in a row moves 8
    // steps earlier.
    estimate.turnaround -= step * (1 << std::min(estimate.wholeInARow, 6));
    ++estimate.wholeInARow;
  } else {
    estimate.turnaround = std::min(measured, estimate.turnaround + step);
    estimate.wholeInARow = 0;
  }
}

}  // namespace kvn
