#include "sim/line_factory.h"

#include "sim/tcp_transport_win32.h"

namespace kvn::sim {

// Any free port on loopback, where --simulate's window and a test find it by its device path.
constexpr const char* kLoopbackAnyPort = "127.0.0.1:0";

std::unique_ptr<SimLine> MakeLine(LineOptions options) {
  if (options.tcpListen.empty()) options.tcpListen = kLoopbackAnyPort;
  return std::make_unique<WinsockTcpTransport>(std::move(options));
}

}  // namespace kvn::sim
