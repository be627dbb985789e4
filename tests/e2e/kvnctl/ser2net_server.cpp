#include "ser2net_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

namespace kvn::test {
namespace {

// A loopback port free at the moment of asking: ser2net cannot be told to take any free port.
int FreeLoopbackPort() {
  // Binding to port 0 lets the kernel pick a free loopback port; getsockname reads it back, and
  // the socket is closed so ser2net can bind that port.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A connect that succeeds means something accepts on the port; the probe connection is closed at
// once.
bool Listens(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

// port_ is set in the initializer because the configuration written next needs it.
Ser2netServer::Ser2netServer(const std::string& device, const std::string& folder) : port_(FreeLoopbackPort()) {
  const std::string config = folder + "/ser2net.yaml";
  std::ofstream(config) << "connection: &controller\n"
                        << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port_ << "\n"
                        << "  connector: serialdev," << device << ",19200n81,local\n";
  process_ = std::make_unique<ChildProcess>(SER2NET_PATH, std::vector<std::string>{"-n", "-d", "-c", config},
                                            std::chrono::seconds(600));
  // If ser2net does not start, listening_ stays false and the caller's check fails.
  if (!process_->started()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each probe overwrites listening_, so after the loop it holds the last result: true on success,
  // false if ten seconds pass, with probes 50 ms apart.
  while (!(listening_ = Listens(port_)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace kvn::test
