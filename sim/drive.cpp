/*
 * Walks the drive through fixed state tables, one for switching on and one for switching off. Each
 * state lasts kStepsPerState calls to step(), except the last state of a path, where the sequence
 * stays. Every step moves the frequency by the current state's ramp times kRampHz, clamped to
 * 0..kTargetHz.
 */
#include "sim/drive.h"

#include <algorithm>
#include <array>

namespace kvn::sim {
namespace {

// Ramp 1 starts at Start, so from there the frequency climbs 10 Hz per step and reaches 50 Hz
// after five steps, in CheckKM2KM3Max.
constexpr std::array<DriveStep, 11> kPowerOnPath{{
    {kPowerOn, false, false, 0},
    {kCheckKM1, true, false, 0},
    {kCheckPowerOn, true, false, 0},
    {kCheckEnable, true, false, 0},
    {kCheckEnablePumps, true, false, 0},
    {kStartPump0, true, true, 0},
    {kStart, true, true, 1},
    {kCheckKM2KM3, true, true, 1},
    {kCheckKM2KM3Max, true, true, 1},
    {kCheckStart, true, true, 1},
    {kCheckPumps, true, true, 1},
}};

constexpr std::array<DriveStep, 6> kPowerOffPath{{
    {kStopPump, true, true, -1},
    {kStop, true, false, -1},
    {kCheckStop, true, false, -1},
    {kPowerOff, false, false, -1},
    {kCheckPowerOff, false, false, -1},
    {kWait, false, false, -1},
}};

}  // namespace

DriveSequence::DriveSequence() { reset(); }

void DriveSequence::reset() {
  on_ = false;
  frequency_ = 0.0F;
  // Sits on Wait, the last off state, so a restart leaves the drive at rest with timeout 0 and no
  // further state changes.
  enter(kPowerOffPath, kPowerOffPath.size() - 1);
}

void DriveSequence::command(bool on) {
  // Returning here keeps a repeated command from restarting the path at its first state.
  if (on == on_) return;
  on_ = on;
  if (on) {
    enter(kPowerOnPath, 0);
  } else {
    enter(kPowerOffPath, 0);
  }
}

void DriveSequence::step() {
  frequency_ =
      std::clamp(frequency_ + static_cast<float>(path_[position_].ramp) * kRampHz, 0.0F, kTargetHz);
  // The ramp is applied before any change of state, so a newly entered state's ramp first acts on
  // the next step. In the last state stepsLeft_ is 0, so the sequence never moves past it.
  if (stepsLeft_ > 0 && --stepsLeft_ == 0) enter(path_, position_ + 1);
}

void DriveSequence::enter(std::span<const DriveStep> path, std::size_t position) {
  path_ = path;
  position_ = position;
  const bool last = position + 1 == path.size();
  stepsLeft_ = last ? 0 : kStepsPerState;
}

}  // namespace kvn::sim
