/*
 * Simulates the controller's register side behind a MODBUS slave: execute checks a request against
 * the register range it fell into, then reads or writes under the device mutex. Reads copy a slice
 * out of a freshly built area (status, the three parameter images, identity, name), and writes
 * either copy into a parameter image or run a command handler that changes live_, the page buffer
 * or the flash. The three parameter images live in blocks_ and reach live_ through images(), so a
 * settings write changes what the next status encode and output computation see. The remaining
 * public methods are test hooks that read or set the same state, each under the same mutex.
 */
#include "sim/device.h"

#include <algorithm>
#include <string_view>

#include "sim/big_endian.h"
#include "sim/factory_blocks.h"
#include "sim/layout.h"

namespace kvn::sim {
namespace {

constexpr std::string_view kDeviceName = "KVN5412-27ds";
// The standard MODBUS limits: 125 registers per read, 123 per multiple-register write; execute
// picks one by the request's function.
constexpr std::uint16_t kMaxReadCount = 125;
constexpr std::uint16_t kMaxWriteCount = 123;
// 0xF7 is 247, the highest MODBUS slave address; writeAddress accepts 1 up to it.
constexpr std::uint8_t kLastAddress = 0xF7;
// One starting current per channel, in mA, turned into raw codes by the constructor.
constexpr std::array<int, kChannels> kInitialMilliamps{12, 6, 8, 10, 14, 16};

// The model name padded with zero bytes to the 16 bytes of its registers.
std::vector<std::uint8_t> NameBytes() {
  std::vector<std::uint8_t> name(Device::kNameBytes, 0);
  std::copy(kDeviceName.begin(), kDeviceName.end(), name.begin());
  return name;
}

DeviceReply Refuse(std::uint8_t exception) { return DeviceReply{exception, false, {}}; }

DeviceReply Done() { return {}; }

// Reads register index from big-endian data, so index 1 takes bytes 2 and 3.
std::uint16_t Register(std::span<const std::uint8_t> data, std::size_t index = 0) {
  return GetU16(data.data() + 2 * index);
}

Target TargetOf(Block which) {
  switch (which) {
    case Block::Settings: return Target::Settings;
    case Block::Regulation: return Target::Regulation;
    case Block::Calibration: return Target::Calibration;
  }
  // Reached only for a value outside the three enumerators.
  return Target::Settings;
}

// An image is as long as the read range of the block's target: a range of 30 registers gives 60
// bytes.
std::size_t ImageSize(Block which) {
  const auto map = RegisterMap();
  const auto range = std::find_if(map.begin(), map.end(), [which](const RegisterRange& r) {
    return r.function == kReadRegisters && r.target == TargetOf(which);
  });
  return 2U * range->count;
}

}  // namespace

Device::Device(const DeviceOptions& options)
    : rebootSilence_(options.rebootSilence),
      address_(options.address),
      live_(options.seed),
      flash_(kFlashSize, 0xFF) {
  // Images are sized before the factory fill, which writes into their storage.
  for (Block which : {Block::Settings, Block::Regulation, Block::Calibration}) {
    image(which).assign(ImageSize(which), 0);
  }
  FillFactorySettings(image(Block::Settings).data());
  FillFactoryRegulation(image(Block::Regulation).data());
  FillFactoryCalibration(image(Block::Calibration).data());
  pageBuffer_.fill(0xFF);
  const std::uint8_t* calibration = image(Block::Calibration).data();
  // Each channel's raw code is placed at its current on the calibrated 4..20 mA line: 12 mA with
  // start 1000 and span 16000 gives 1000 + 16000 * 8 / 16 = 9000.
  for (int ch = 0; ch < kChannels; ++ch) {
    const std::uint8_t* record = calibration + ch * layout::calibration::kRecordSize;
    const int start = GetU16(record + layout::calibration::kStartCode);
    const int span = GetU16(record + layout::calibration::kCodeSpan);
    live_.setChannelRaw(
        ch, static_cast<std::uint16_t>(start + span * (kInitialMilliamps[ch] - 4) / 16));
  }
  // Restarts the live model only once the images hold factory data, since it reads them.
  live_.restart(images());
}

std::uint8_t Device::address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

bool Device::listening(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  return now >= silentUntil_;
}

DeviceReply Device::execute(const RegisterRange& range, const Request& request,
                            Clock::time_point now) {
  const std::uint16_t maxCount =
      request.function == kReadRegisters ? kMaxReadCount : kMaxWriteCount;
  // A count of zero or over the function's limit is an illegal value, checked before the address.
  if (request.count == 0 || request.count > maxCount) return Refuse(kIllegalValue);
  // A whole range only takes its exact first register and count, never a part.
  if (range.whole && (request.first != range.first || request.count != range.count)) {
    return Refuse(kIllegalValue);
  }
  // A request running past the range's end is an illegal address; offset and length below are then
  // byte positions inside it, e.g. range first 0x0400, request first 0x0402 count 2 gives offset 4
  // and length 4.
  if (request.first + request.count > range.first + range.count) return Refuse(kIllegalAddress);
  const std::size_t offset = 2U * (request.first - range.first);
  const std::size_t length = 2U * request.count;
  // The checks above use only the request and the range, so the lock is taken just for the state
  // access; read and write expect it held.
  std::lock_guard lock(mutex_);
  if (request.function == kReadRegisters) return read(range.target, offset, length);
  return write(range.target, offset, {request.data, length}, now);
}

DeviceReply Device::read(Target target, std::size_t offset, std::size_t length) {
  std::vector<std::uint8_t> area;
  switch (target) {
    case Target::Status:
      // Each status read advances the simulation by one step before encoding, so polling drives
      // the drift.
      live_.step();
      area = statusBytes();
      // The restart bit is reported once, by the read that carries register 0.
      if (offset == 0) live_.statusFlags &= static_cast<std::uint8_t>(~kRestartFlag);
      break;
    case Target::Settings: area = image(Block::Settings); break;
    case Target::Regulation: area = image(Block::Regulation); break;
    case Target::Calibration: area = image(Block::Calibration); break;
    case Target::Version: area = identityBytes(); break;
    case Target::Name: area = NameBytes(); break;
    default: return Refuse(kIllegalAddress);
  }
  // The slice stays inside the area only because execute bounded it by the range, which must be no
  // larger than the area.
  const auto from = area.begin() + static_cast<std::ptrdiff_t>(offset);
  return DeviceReply{0, false, {from, from + static_cast<std::ptrdiff_t>(length)}};
}

DeviceReply Device::write(Target target, std::size_t offset, std::span<const std::uint8_t> data,
                          Clock::time_point now) {
  auto store = [&](Block which) {
    std::copy(data.begin(), data.end(), image(which).begin() + static_cast<std::ptrdiff_t>(offset));
    return Done();
  };
  switch (target) {
    case Target::Settings: return store(Block::Settings);
    case Target::Regulation: return store(Block::Regulation);
    case Target::Calibration: return store(Block::Calibration);
    case Target::SerialNumber:
      for (std::size_t i = 0; i < data.size() / 2; ++i) {
        (offset / 2 + i == 0 ? serialYearMonth_ : serialNumber_) = Register(data, i);
      }
      return Done();
    case Target::Address: return writeAddress(Register(data));
    case Target::Outputs:
      // Only the first register is used: its high byte the manual mask, its low byte the manual
      // values.
      live_.manualMask = data[0];
      live_.manualValues = data[1];
      return Done();
    case Target::Dac: return writeDacs(offset, data);
    case Target::Reboot: return reboot(Register(data), now);
    case Target::Calibrate: return calibrate(data[0], data[1]);
    case Target::ResetAlarms: return resetAlarms(Register(data));
    case Target::DrivePower: return drivePower(Register(data));
    case Target::FlashBlock: return flashBlock(data);
    case Target::FlashPage: return flashPage(Register(data));
    case Target::FlashErase: return flashErase(Register(data));
    case Target::FlashRead: return flashRead(Register(data));
    case Target::Status:
    case Target::Version:
    // The read-only areas, like any target not handled above, refuse a write as an illegal
    // address.
    case Target::Name: break;
  }
  return Refuse(kIllegalAddress);
}

// The new address comes in both bytes; the answer still goes out from the old one (the slave
// answers with the address the request carried).
DeviceReply Device::writeAddress(std::uint16_t value) {
  const auto high = static_cast<std::uint8_t>(value >> 8);
  const auto low = static_cast<std::uint8_t>(value);
  // 0x0505 sets address 5; 0x0506, 0x0000 or 0xF8F8 are refused and the address stays.
  if (high != low || low == 0 || low > kLastAddress) return Refuse(kIllegalValue);
  address_ = low;
  return Done();
}

DeviceReply Device::writeDacs(std::size_t offset, std::span<const std::uint8_t> data) {
  const std::size_t first = offset / 2;
  // Every register's high byte is checked before any output changes, so one bad register leaves
  // all of them as they were.
  for (std::size_t i = 0; i < data.size(); i += 2) {
    if (data[i] > 1) return Refuse(kIllegalValue);
  }
  for (std::size_t i = 0; i < data.size() / 2; ++i) {
    // A high byte of 1 loads the low byte into that output, 0 leaves it: from offset 2, {1,200,
    // 0,50} sets output 1 to 200 and keeps output 2.
    if (data[2 * i] == 1) live_.analogOut[first + i] = data[2 * i + 1];
  }
  return Done();
}

DeviceReply Device::reboot(std::uint16_t value, Clock::time_point now) {
  if (value != 0) return Refuse(kIllegalValue);
  // Until the silence ends, listening returns false; the restart flag stays set until a status
  // read carrying register 0.
  silentUntil_ = now + rebootSilence_;
  live_.statusFlags |= kRestartFlag;
  live_.resetFlags = kSoftwareReset;
  live_.restart(images());
  // The only reply here with its second field set.
  return DeviceReply{0, true, {}};
}

// Point 0 takes the channel's code now as its 4 mA code, point 1 the distance to its 20 mA code.
DeviceReply Device::calibrate(std::uint8_t channel, std::uint8_t point) {
  if (channel >= kChannels || point > 1) return Refuse(kIllegalValue);
  namespace c = layout::calibration;
  std::uint8_t* record = image(Block::Calibration).data() + channel * c::kRecordSize;
  const std::uint16_t raw = live_.channelRaw[channel];
  // Point 0 must come before point 1, which takes its span from the start code stored here: start
  // 1000 and a raw code of 9000 give a span of 8000; a raw code below start wraps in 16 bits.
  if (point == 0) {
    PutU16(record + c::kStartCode, raw);
  } else {
    PutU16(record + c::kCodeSpan, static_cast<std::uint16_t>(raw - GetU16(record + c::kStartCode)));
  }
  return Done();
}

DeviceReply Device::resetAlarms(std::uint16_t value) {
  if (value != 0) return Refuse(kIllegalValue);
  live_.statusFlags &= static_cast<std::uint8_t>(~kAlarmFlag);
  live_.alarmCode = 0;
  live_.channelFaults = 0;
  live_.outputFaults = 0;
  return Done();
}

DeviceReply Device::drivePower(std::uint16_t value) {
  if (value > 1) return Refuse(kIllegalValue);
  live_.drive.command(value == 1);
  return Done();
}

DeviceReply Device::flashBlock(std::span<const std::uint8_t> data) {
  const std::uint16_t block = Register(data);
  // The first register picks a block of the page buffer; the remaining bytes are copied there.
  if (block >= kPageSize / kFlashBlockSize) return Refuse(kIllegalValue);
  std::copy(data.begin() + 2, data.end(), pageBuffer_.begin() + block * kFlashBlockSize);
  return Done();
}

DeviceReply Device::flashPage(std::uint16_t flashAddress) {
  if (flashAddress % kPageSize != 0) return Refuse(kIllegalValue);
  // The whole page buffer goes to flash, and the buffer keeps its bytes for the next page.
  std::copy(pageBuffer_.begin(), pageBuffer_.end(), flash_.begin() + flashAddress);
  return Done();
}

DeviceReply Device::flashErase(std::uint16_t value) {
  if (value != 0) return Refuse(kIllegalValue);
  // Only the flag changes; the flash contents stay as they are.
  checksumErased_ = true;
  return Done();
}

DeviceReply Device::flashRead(std::uint16_t flashAddress) {
  // The block to read must end inside the flash.
  if (flashAddress + kFlashBlockSize > kFlashSize) return Refuse(kIllegalValue);
  const auto from = flash_.begin() + flashAddress;
  return DeviceReply{0, false, {from, from + kFlashBlockSize}};
}

// Expects the caller to hold mutex_, as read and statusImage do.
std::vector<std::uint8_t> Device::statusBytes() const {
  std::vector<std::uint8_t> status(kStatusBytes, 0);
  live_.encode(status.data(), images());
  return status;
}

// Registers 0x0400..0x040B: version, serial number, address in both bytes, name.
std::vector<std::uint8_t> Device::identityBytes() const {
  std::vector<std::uint8_t> identity(8, 0);
  identity[0] = versionMajor_;
  identity[1] = versionMinor_;
  PutU16(identity.data() + 2, serialYearMonth_);
  PutU16(identity.data() + 4, serialNumber_);
  identity[6] = address_;
  identity[7] = address_;
  const std::vector<std::uint8_t> name = NameBytes();
  identity.insert(identity.end(), name.begin(), name.end());
  return identity;
}

std::vector<std::uint8_t>& Device::image(Block which) {
  return blocks_[static_cast<std::size_t>(which)];
}

// Pointers into blocks_ that live_ reads when it encodes or computes outputs.
ParameterImages Device::images() const {
  return {blocks_[static_cast<std::size_t>(Block::Settings)].data(),
          blocks_[static_cast<std::size_t>(Block::Regulation)].data(),
          blocks_[static_cast<std::size_t>(Block::Calibration)].data()};
}

// A count of zero or less steps nothing.
void Device::advance(int steps) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < steps; ++i) live_.step();
}

std::vector<std::uint8_t> Device::statusImage() const {
  std::lock_guard lock(mutex_);
  return statusBytes();
}

std::uint8_t Device::statusFlags() const {
  std::lock_guard lock(mutex_);
  return live_.statusFlags;
}

void Device::setStatusFlags(std::uint8_t flags) {
  std::lock_guard lock(mutex_);
  live_.statusFlags = flags;
}

std::uint8_t Device::resetFlags() const {
  std::lock_guard lock(mutex_);
  return live_.resetFlags;
}

void Device::setResetFlags(std::uint8_t flags) {
  std::lock_guard lock(mutex_);
  live_.resetFlags = flags;
}

void Device::raiseAlarm(std::uint8_t code) {
  std::lock_guard lock(mutex_);
  live_.statusFlags |= kAlarmFlag;
  live_.alarmCode = code;
}

std::uint8_t Device::alarmCode() const {
  std::lock_guard lock(mutex_);
  return live_.alarmCode;
}

void Device::setChannelFaults(std::uint8_t bits) {
  std::lock_guard lock(mutex_);
  live_.channelFaults = bits;
}

void Device::setOutputFaults(std::uint8_t bits) {
  std::lock_guard lock(mutex_);
  live_.outputFaults = bits;
}

std::uint16_t Device::channelRaw(int channel) const {
  std::lock_guard lock(mutex_);
  return live_.channelRaw.at(static_cast<std::size_t>(channel));
}

void Device::setChannelRaw(int channel, std::uint16_t raw) {
  std::lock_guard lock(mutex_);
  live_.setChannelRaw(channel, raw);
}

std::uint16_t Device::inputBits() const {
  std::lock_guard lock(mutex_);
  return live_.inputBits;
}

void Device::setInputBits(std::uint16_t bits) {
  std::lock_guard lock(mutex_);
  // Bits above the kInputs inputs are dropped.
  live_.inputBits = bits & ((1U << kInputs) - 1);
}

void Device::setFreqClock(std::uint32_t clock) {
  std::lock_guard lock(mutex_);
  live_.freqClock = clock;
}

void Device::setFreqInput(int index, std::uint32_t ticks, std::uint16_t count) {
  std::lock_guard lock(mutex_);
  live_.freqInputs.at(static_cast<std::size_t>(index)) = {ticks, count};
}

void Device::freezeDrift(bool frozen) {
  std::lock_guard lock(mutex_);
  live_.frozen = frozen;
}

std::uint8_t Device::outputBits() const {
  std::lock_guard lock(mutex_);
  // Only the low six bits are reported.
  return live_.outputs(images()) & 0x3F;
}

std::uint8_t Device::analogOut(int dac) const {
  std::lock_guard lock(mutex_);
  return live_.analogOut.at(static_cast<std::size_t>(dac));
}

std::vector<std::uint8_t> Device::block(Block which) const {
  std::lock_guard lock(mutex_);
  return blocks_[static_cast<std::size_t>(which)];
}

bool Device::setBlock(Block which, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t>& target = image(which);
  // A size that differs from the image is refused and leaves it unchanged; setFlash keeps the same
  // rule for the flash.
  if (bytes.size() != target.size()) return false;
  target.assign(bytes.begin(), bytes.end());
  return true;
}

std::vector<std::uint8_t> Device::flash() const {
  std::lock_guard lock(mutex_);
  return flash_;
}

bool Device::setFlash(std::span<const std::uint8_t> image) {
  std::lock_guard lock(mutex_);
  if (image.size() != kFlashSize) return false;
  flash_.assign(image.begin(), image.end());
  return true;
}

bool Device::checksumErased() const {
  std::lock_guard lock(mutex_);
  return checksumErased_;
}

void Device::setChecksumErased(bool erased) {
  std::lock_guard lock(mutex_);
  checksumErased_ = erased;
}

}  // namespace kvn::sim
