// Device names of controllers behind a serial device server: "rtutcp://HOST:PORT", where HOST is
// a host name, an IPv4 address or an IPv6 address in brackets. The RTU frames travel unchanged in
// one TCP connection to that port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvn {

inline constexpr std::string_view kTcpScheme = "rtutcp://";

struct TcpAddress {
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;
};

struct TcpAddressParse {
  std::optional<TcpAddress> address;
  std::string error;  // why the name is no address, in English; empty when it is one
};

// True for every name that asks for a TCP link, well-formed or not.
bool IsTcpDeviceName(std::string_view name);

// The host and port of "rtutcp://HOST:PORT", or the reason the name is malformed.
TcpAddressParse ParseTcpAddress(std::string_view name);

}  // namespace kvn
