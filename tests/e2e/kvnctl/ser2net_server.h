// ser2net from Debian in COM port control mode, serving one serial device on a loopback port: a
// device server for the rfc2217:// link that is not the tests' own. SER2NET_PATH names the program,
// empty when it is not installed.
#pragma once

#include <memory>
#include <string>

#include "child_process.h"

namespace kvn::test {

class Ser2netServer {
 public:
  static bool Installed() { return !std::string(SER2NET_PATH).empty(); }

  // Starts ser2net on `device` (19200 8N1) with its configuration in `folder`, and waits until it
  // listens.
  Ser2netServer(const std::string& device, const std::string& folder);
  bool listening() const { return listening_; }
  std::string link() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

 private:
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  bool listening_ = false;
};

}  // namespace kvn::test
