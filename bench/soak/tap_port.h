// The real serial port with a tap on its reads: the soak compares what the engine stored with the
// bytes the line actually delivered for that exchange.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/serial_port.h"

namespace kvn::soak {

// The bytes of the engine's latest read. Written and read on the engine thread only (the
// receiver's post runs there), then by the main thread after the engine has been joined.
struct LastRead {
  std::vector<std::uint8_t> bytes;
};

class TapPort final : public SerialPort {
 public:
  TapPort(std::unique_ptr<SerialPort> port, LastRead& last) : port_(std::move(port)), last_(last) {}

  PortOpenResult open(const std::string& name) override { return port_->open(name); }
  void saveLineSettings() override { port_->saveLineSettings(); }
  void setLine(int baud) override { port_->setLine(baud); }
  void restoreLineSettings() override { port_->restoreLineSettings(); }
  void setReadTimeout(int milliseconds) override { port_->setReadTimeout(milliseconds); }
  void purgeInput() override { port_->purgeInput(); }
  void write(const std::uint8_t* data, std::size_t n) override { port_->write(data, n); }
  std::size_t read(std::uint8_t* data, std::size_t n) override {
    const std::size_t got = port_->read(data, n);
    last_.bytes.assign(data, data + got);
    return got;
  }
  void close() override { port_->close(); }

 private:
  std::unique_ptr<SerialPort> port_;
  LastRead& last_;
};

}  // namespace kvn::soak
