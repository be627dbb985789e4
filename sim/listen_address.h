// The address a simulator listens on as a serial device server: "HOST:PORT" or "[IPV6]:PORT".
#pragma once

#include <string>

namespace kvn::sim {

struct ListenAddress {
  std::string host;
  std::string port;
};

// False unless `text` is HOST:PORT or [IPV6]:PORT with the port from 0 to 65535.
bool ParseListenAddress(const std::string& text, ListenAddress* address);

}  // namespace kvn::sim
