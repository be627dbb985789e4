// A device server in COM port control mode, scripted by the test: it takes the link's opening
// requests and answers them with the bytes the test gives it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <thread>

#include "link/telnet_com_port.h"
#include "tests/unit/device_link/loopback_server.h"

namespace kvn {

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The server's reply to a COM port command.
inline Bytes Reply(std::uint8_t command, const Bytes& value) {
  return ComPortRequest(static_cast<std::uint8_t>(command + telnet::kServerReply), value);
}

// The replies of a server that took LineSettingRequests(baud).
inline Bytes LineAcknowledged(std::uint32_t baud) {
  using namespace telnet;
  return Join({Reply(kSetBaudRate, {std::uint8_t(baud >> 24), std::uint8_t(baud >> 16), std::uint8_t(baud >> 8),
                                    std::uint8_t(baud)}),
               Reply(kSetDataSize, {8}), Reply(kSetParity, {1}), Reply(kSetStopSize, {1}), Reply(kSetControl, {1})});
}

// A server's yes to the COM port option, binary data and no go-aheads.
inline const Bytes kAgreed = {telnet::kIac, telnet::kDo,   telnet::kComPortOption,   telnet::kIac, telnet::kDo,
                              telnet::kBinary, telnet::kIac, telnet::kWill,          telnet::kBinary,
                              telnet::kIac, telnet::kDo,   telnet::kSuppressGoAhead, telnet::kIac, telnet::kWill,
                              telnet::kSuppressGoAhead};

class ComPortServer : public LoopbackServer {
 public:
  ~ComPortServer() {
    if (opening_.joinable()) opening_.join();
  }
  std::string link() const { return "rfc2217://127.0.0.1:" + std::to_string(port()); }

  // In the background: accepts the link, takes its opening requests and answers them with `answer`.
  void answerOpening(Bytes answer) {
    opening_ = std::thread([this, answer] {
      if (!accept()) return;
      received_ = receive(OpeningRequests().size() + LineSettingRequests(19200).size());
      send(answer);
    });
  }
  // What the link sent first, once the opening is over.
  Bytes opening() {
    opening_.join();
    return received_;
  }

 private:
  std::thread opening_;
  Bytes received_;
};

}  // namespace kvn
