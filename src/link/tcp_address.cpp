/*
 * Splits a device name of either TCP scheme into host and port, answering each malformed form with
 * an English reason instead of an address. The scheme is stripped, the host is taken from brackets
 * or from before the last colon, and the remaining digits must form a port from 1 to 65535.
 */
#include "link/tcp_address.h"

#include <algorithm>
#include <charconv>

namespace kvn {
namespace {

constexpr unsigned kHighestPort = 65535;

TcpAddressParse Malformed(std::string error) { return {std::nullopt, std::move(error)}; }

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

bool IsIpv6Character(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

}  // namespace

bool IsTcpDeviceName(std::string_view name) { return name.starts_with(kTcpScheme) || IsRfc2217DeviceName(name); }

bool IsRfc2217DeviceName(std::string_view name) { return name.starts_with(kRfc2217Scheme); }

TcpAddressParse ParseTcpAddress(std::string_view name) {
  if (!IsTcpDeviceName(name)) return Malformed("the name starts with neither rtutcp:// nor rfc2217://");
  const std::string_view scheme = IsRfc2217DeviceName(name) ? kRfc2217Scheme : kTcpScheme;
  std::string_view rest = name.substr(scheme.size());
  std::string_view host;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return Malformed("the IPv6 address has no closing ]");
    host = rest.substr(1, close - 1);
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsIpv6Character))
      return Malformed("the brackets hold no IPv6 address");
    rest.remove_prefix(close + 1);
    if (!rest.starts_with(':')) return Malformed("no :PORT after the host");
  } else {
    // The last colon splits host from port, so a colon still in the host means an unbracketed IPv6
    // address, which is refused with a hint.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return Malformed("no :PORT after the host");
    host = rest.substr(0, colon);
    if (host.find(':') != std::string_view::npos)
      return Malformed("an IPv6 address goes in brackets: " + std::string(scheme) + "[::1]:PORT");
    if (host.empty()) return Malformed("no host before :PORT");
    if (!std::all_of(host.begin(), host.end(), IsHostCharacter)) return Malformed("the host name has a character no host name has");
    rest.remove_prefix(colon);
  }
  // Both branches leave rest starting with ':', so skipping one character leaves only the digits.
  const std::string_view digits = rest.substr(1);
  unsigned port = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, port);
  // from_chars must consume every character and fit the range: "502x" stops early, "70000" parses
  // but exceeds 65535, and a value beyond unsigned reports an error.
  if (digits.empty() || error != std::errc() || stop != end || port == 0 || port > kHighestPort)
    return Malformed("the port must be a number from 1 to 65535");
  return {TcpAddress{std::string(host), static_cast<std::uint16_t>(port)}, {}};
}

}  // namespace kvn
