// The KVN5412-27ds as its firmware sees itself: the register images of its parameter blocks,
// the live values behind the status block, the identity registers, the flash with its page
// buffer, and what each register does when the master writes it. Thread-safe: the line thread
// serves requests while tests read and change the model.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "sim/live_values.h"
#include "sim/register_map.h"

namespace kvn::sim {

using Clock = std::chrono::steady_clock;

struct DeviceOptions {
  std::uint8_t address = 0x70;
  std::uint32_t seed = 1;
  std::chrono::milliseconds rebootSilence{2000};
};

// One request as the slave has taken it off the line.
struct Request {
  std::uint8_t function;
  std::uint16_t first;
  std::uint16_t count;
  const std::uint8_t* data;  // function 16: the 2 × count register bytes
};

struct DeviceReply {
  std::uint8_t exception = 0;      // 0 when the request was served
  bool silent = false;             // the device does not answer (it restarts)
  std::vector<std::uint8_t> data;  // a read's register bytes, a flash read's 128 bytes
};

enum class Block { Settings, Regulation, Calibration };

class Device {
 public:
  static constexpr std::size_t kFlashSize = 0x10000;
  static constexpr std::size_t kPageSize = 512;
  static constexpr std::size_t kFlashBlockSize = 128;
  static constexpr std::size_t kStatusBytes = 116;
  static constexpr std::size_t kNameBytes = 16;

  explicit Device(const DeviceOptions& options = {});

  // --- the line side ---
  std::uint8_t address() const;
  // False while the device restarts after a reboot command.
  bool listening(Clock::time_point now) const;
  // Serves a request that falls into `range` (the slave has found it in the register map).
  DeviceReply execute(const RegisterRange& range, const Request& request, Clock::time_point now);

  // --- live values ---
  // Steps the live values as that many status reads would.
  void advance(int steps = 1);
  // Registers 0x0000..0x0039 as the next status read would carry them, without a step.
  std::vector<std::uint8_t> statusImage() const;
  std::uint8_t statusFlags() const;  // the set bits; the image adds drive and pump bits
  void setStatusFlags(std::uint8_t flags);
  std::uint8_t resetFlags() const;
  void setResetFlags(std::uint8_t flags);
  // Sets the alarm bit of statusFlags and the alarm code.
  void raiseAlarm(std::uint8_t code);
  std::uint8_t alarmCode() const;
  void setChannelFaults(std::uint8_t bits);
  void setOutputFaults(std::uint8_t bits);
  std::uint16_t channelRaw(int channel) const;  // channel 0..5
  // The channel's code; it drifts around this value unless the drift is frozen.
  void setChannelRaw(int channel, std::uint16_t raw);
  std::uint16_t inputBits() const;  // bit i: input i+1
  void setInputBits(std::uint16_t bits);
  void setFreqClock(std::uint32_t clock);
  void setFreqInput(int index, std::uint32_t ticks,
                    std::uint16_t count);  // 0: input 12, 1: input 13
  // Frozen: channel codes, output voltages and inputs keep their values; the drive still moves.
  void freezeDrift(bool frozen);
  std::uint8_t outputBits() const;        // outputs 1..6 as the status block shows them
  std::uint8_t analogOut(int dac) const;  // DAC 0 or 1

  // --- blocks, identity and flash, as register images (big-endian, spare register included) ---
  std::vector<std::uint8_t> block(Block which) const;
  // False when the image has the wrong size.
  bool setBlock(Block which, std::span<const std::uint8_t> image);
  std::vector<std::uint8_t> flash() const;
  // False when the image is not kFlashSize bytes.
  bool setFlash(std::span<const std::uint8_t> image);
  bool checksumErased() const;
  void setChecksumErased(bool erased);

 private:
  DeviceReply read(Target target, std::size_t offset, std::size_t length);
  DeviceReply write(Target target, std::size_t offset, std::span<const std::uint8_t> data,
                    Clock::time_point now);
  DeviceReply writeAddress(std::uint16_t value);
  DeviceReply writeDacs(std::size_t offset, std::span<const std::uint8_t> data);
  DeviceReply reboot(std::uint16_t value, Clock::time_point now);
  DeviceReply calibrate(std::uint8_t channel, std::uint8_t point);
  DeviceReply resetAlarms(std::uint16_t value);
  DeviceReply drivePower(std::uint16_t value);
  DeviceReply flashBlock(std::span<const std::uint8_t> data);
  DeviceReply flashPage(std::uint16_t flashAddress);
  DeviceReply flashErase(std::uint16_t value);
  DeviceReply flashRead(std::uint16_t flashAddress);
  std::vector<std::uint8_t> statusBytes() const;
  std::vector<std::uint8_t> identityBytes() const;
  std::vector<std::uint8_t>& image(Block which);
  ParameterImages images() const;

  mutable std::mutex mutex_;
  const std::chrono::milliseconds rebootSilence_;
  std::uint8_t address_;
  std::array<std::vector<std::uint8_t>, 3> blocks_;
  std::uint8_t versionMajor_ = 1;
  std::uint8_t versionMinor_ = 3;
  std::uint16_t serialYearMonth_ = 15 << 8 | 7;
  std::uint16_t serialNumber_ = 1;
  LiveValues live_;
  std::vector<std::uint8_t> flash_;
  std::array<std::uint8_t, kPageSize> pageBuffer_;
  bool checksumErased_ = false;
  Clock::time_point silentUntil_{};
};

}  // namespace kvn::sim
