// Device names of controllers behind a serial device server: "rtutcp://HOST:PORT" or
// "rfc2217://HOST:PORT", where HOST is a host name, an IPv4 address or an IPv6 address in brackets.
// With rtutcp:// the RTU frames travel unchanged in one TCP connection to that port; with
// rfc2217:// they travel in a telnet connection that also sets the server's line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvn {

inline constexpr std::string_view kTcpScheme = "rtutcp://";
inline constexpr std::string_view kRfc2217Scheme = "rfc2217://";

struct TcpAddress {
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;
};

struct TcpAddressParse {
  std::optional<TcpAddress> address;
  std::string error;  // why the name is no address, in English; empty when it is one
};

// True for every name that asks for a TCP link of either kind, well-formed or not.
bool IsTcpDeviceName(std::string_view name);
// True for the names that ask for a link that sets the line itself (rfc2217://).
bool IsRfc2217DeviceName(std::string_view name);

// The host and port of "rtutcp://HOST:PORT" or "rfc2217://HOST:PORT", or the reason the name is
// malformed.
TcpAddressParse ParseTcpAddress(std::string_view name);

}  // namespace kvn
