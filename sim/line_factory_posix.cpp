/*
 * Gives a TCP listener when a listen address is set, otherwise a pseudo-terminal line.
 */
#include "sim/line_factory.h"

#include "sim/tcp_transport.h"

namespace kvn::sim {

std::unique_ptr<SimLine> MakeLine(LineOptions options) {
  if (!options.tcpListen.empty()) return std::make_unique<TcpTransport>(std::move(options));
  return std::make_unique<PtyTransport>(std::move(options));
}

}  // namespace kvn::sim
