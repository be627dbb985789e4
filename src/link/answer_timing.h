// When a command's answer is complete, learned from the answers before it. The controller starts
// an answer some time after the request has left the line and sends it at the baud rate, so an
// answer of known length ends at a moment the engine can foresee once it knows that turnaround.
// A read that sleeps until then wakes once for the whole answer instead of once for its first
// bytes and once more for the rest.
//
// The estimate keeps from running ahead of the controller, so that no answer is taken much later
// than it arrived: it falls at once to a shorter turnaround and rises by a quarter of a character
// per answer towards a longer one. An answer that was whole when the read looked cannot tell how
// much sooner it came: the estimate then moves a quarter of a character earlier, twice as far
// with each such answer in a row, until a read finds its answer still coming.
#pragma once

#include <cstddef>
#include <map>
#include <optional>

#include "link/line_timing.h"

namespace kvn {

class AnswerTiming {
 public:
  // When the answer of `bytes` bytes to command `code`, whose request left the line at `sent`,
  // should be complete; none while no answer to that command has been timed.
  std::optional<LineClock::time_point> ExpectedEnd(int code, LineClock::time_point sent, std::size_t bytes,
                                                   int baud) const;
  // Learns from a complete answer of `bytes` bytes to command `code`: its request left the line at
  // `sent`, its last byte came at `lastByteAt`, or the read found it whole at the expected end
  // (`wholeWhenLooked`) and cannot tell when it came. A port that times nothing gives
  // LineClock::time_point{} and teaches nothing.
  void Learn(int code, LineClock::time_point sent, std::size_t bytes, LineClock::time_point lastByteAt,
             bool wholeWhenLooked, int baud);
  // Forgets everything: a new line, or another controller.
  void Clear() { estimates_.clear(); }

 private:
  struct Estimate {
    LineClock::duration turnaround;  // from the request leaving the line to the answer's first byte
    int wholeInARow;                 // answers in a row that were whole when the read looked
  };
  std::map<int, Estimate> estimates_;
};

}  // namespace kvn
