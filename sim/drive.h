// The controller's frequency-drive sequence, as VFD.CASE, VFD.CMD, VFD.f, VFD.nPump and
// VFD.timeout of the status block show it. Switching the drive on walks the states from
// "PowerOn" to "CheckPumps" (running); switching it off walks from "StopPump" to "Wait".
#pragma once

#include <cstdint>
#include <span>

namespace kvn::sim {

enum DriveState : std::uint8_t {
  kPowerOn = 1,
  kCheckKM1,
  kCheckPowerOn,
  kPowerOff,
  kCheckPowerOff,
  kStart,
  kCheckKM2KM3,
  kCheckKM2KM3Max,
  kCheckStart,
  kStop,
  kCheckStop,
  kCheckEnable,
  kCheckEnablePumps,
  kStartPump0,
  kStartPump1,
  kCheckPumps,
  kStopPump,
  kWait,
};

struct DriveStep {
  DriveState state;
  bool mains;  // KM1 closed: the drive is on the mains
  bool pump;   // the drive feeds pump 1
  int ramp;    // frequency change per step, in units of kRampHz
};

class DriveSequence {
 public:
  static constexpr int kStepsPerState = 2;
  static constexpr float kRampHz = 10.0F;
  static constexpr float kTargetHz = 50.0F;

  DriveSequence();

  // The power register: true switches the drive on. Repeating the current command does nothing.
  void command(bool on);
  // A restart of the controller: the drive is off at once.
  void reset();
  void step();

  std::uint8_t state() const { return path_[position_].state; }
  std::uint8_t commanded() const { return on_ ? kPowerOn : kPowerOff; }
  bool mains() const { return path_[position_].mains; }
  std::uint8_t pump() const { return path_[position_].pump ? 1 : 0; }
  float frequency() const { return frequency_; }
  // Steps left before the sequence leaves the current state; 0 in a state it stays in.
  std::uint16_t timeout() const { return static_cast<std::uint16_t>(stepsLeft_); }

 private:
  void enter(std::span<const DriveStep> path, std::size_t position);

  std::span<const DriveStep> path_;
  std::size_t position_ = 0;
  int stepsLeft_ = 0;
  bool on_ = false;
  float frequency_ = 0.0F;
};

}  // namespace kvn::sim
