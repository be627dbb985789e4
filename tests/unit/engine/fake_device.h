// The controller as far as the engine tests need it: areas of registers it answers from, the write
// echo and the flash block read. Answers are built here, independently of the engine's code.
#pragma once

#include <map>
#include <set>

#include "fake_port.h"
#include "link/frames.h"

namespace kvn::test {

inline void AppendCrc(Bytes& frame) {
  const std::uint16_t crc = Crc16(frame.data(), frame.size());
  frame.push_back(crc & 0xFF);
  frame.push_back(crc >> 8);
}

struct FakeDevice {
  std::uint8_t address = 0x70;
  std::map<std::uint16_t, Bytes> areas;  // first register -> wire bytes read from there
  std::set<std::uint16_t> silentAt;      // requests to these registers go unanswered
  Bytes flashBlock = Bytes(128, 0x5A);   // what a flash block read returns

  Bytes operator()(const Bytes& request) const {
    const std::uint16_t reg = static_cast<std::uint16_t>(request[2] << 8 | request[3]);
    const std::uint16_t count = static_cast<std::uint16_t>(request[4] << 8 | request[5]);
    if (silentAt.count(reg) || request[0] != address) return {};
    Bytes answer = {address, request[1]};
    if (request[1] == 0x03) {
      answer.push_back(static_cast<std::uint8_t>(2 * count));
      Bytes data = areas.count(reg) ? areas.at(reg) : Bytes{};
      data.resize(2 * count, 0);
      answer.insert(answer.end(), data.begin(), data.end());
    } else if (reg == 0x8048) {
      answer.push_back(0x80);
      answer.insert(answer.end(), flashBlock.begin(), flashBlock.end());
    } else {
      answer.insert(answer.end(), request.begin() + 2, request.begin() + 6);
    }
    AppendCrc(answer);
    return answer;
  }
};

// The name registers 0x0404..0x040B as a controller of this model answers them.
inline Bytes ModelName() { return {'K', 'V', 'N', '5', '4', '1', '2', '-', '2', '7', 'd', 's', 0, 0, 0, 0}; }

}  // namespace kvn::test
