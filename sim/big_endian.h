// Register data as the controller sends it: 16- and 32-bit values high byte first, floats as
// their IEEE 754 bit pattern in the same order.
#pragma once

#include <bit>
#include <cstdint>

namespace kvn::sim {

inline void PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

inline void PutU32(std::uint8_t* at, std::uint32_t value) {
  PutU16(at, static_cast<std::uint16_t>(value >> 16));
  PutU16(at + 2, static_cast<std::uint16_t>(value));
}

inline void PutF32(std::uint8_t* at, float value) {
  PutU32(at, std::bit_cast<std::uint32_t>(value));
}

inline std::uint16_t GetU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

inline std::uint32_t GetU32(const std::uint8_t* at) {
  return std::uint32_t{GetU16(at)} << 16 | GetU16(at + 2);
}

inline float GetF32(const std::uint8_t* at) { return std::bit_cast<float>(GetU32(at)); }

}  // namespace kvn::sim
