/*
 * Splits at the last colon, so "[::1]:502" gives host "::1" and port "502", while an unbracketed
 * host containing a colon is refused.
 */
#include "sim/listen_address.h"

#include <charconv>

namespace kvn::sim {

bool ParseListenAddress(const std::string& text, ListenAddress* address) {
  const std::size_t colon = text.rfind(':');
  // Refuses text with no colon and text with an empty host, such as ":502".
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;
  }
  const std::string digits = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // The port is kept as its decimal text. An empty port, "+1" and "70000" are all refused.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || port > 65535) return false;
  *address = {host, digits};
  return true;
}

}  // namespace kvn::sim
