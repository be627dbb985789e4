// While a FineTimerResolution lives, the system's sleeps and timed waits end within about a
// millisecond of their time. Windows otherwise ends them on its own timer tick of 15.6 ms, and
// the link's waits of 10 ms would run out in bursts of two ticks at once; it raises the
// resolution only while asked, since a finer tick costs the whole machine power. POSIX systems
// wait finely anyway: there it does nothing.
#pragma once

namespace kvn {

class FineTimerResolution {
 public:
  FineTimerResolution();
  ~FineTimerResolution();
  FineTimerResolution(const FineTimerResolution&) = delete;
  FineTimerResolution& operator=(const FineTimerResolution&) = delete;

 private:
  bool raised_ = false;
};

}  // namespace kvn
