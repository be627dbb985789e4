// The one place that picks the port behind a name: the name is known only when the engine opens
// its COMn, so the choice is made in open() from the device the name resolves to.
#include <utility>

#include "link/serial_port.h"
#include "link/serial_line_port.h"
#include "link/tcp_address.h"
#include "link/transport_rfc2217.h"
#include "link/transport_tcp.h"

namespace kvn {
namespace {

class DeviceNamePort final : public SerialPort {
 public:
  PortOpenResult open(const std::string& name) override {
    if (port_) port_->close();
    const std::string device = ResolvePortName(name);
    port_ = IsRfc2217DeviceName(device) ? MakeRfc2217Port()
            : IsTcpDeviceName(device)   ? MakeTcpPort()
                                        : MakeSerialLinePort();
    return port_->open(name);
  }
  void saveLineSettings() override {
    if (port_) port_->saveLineSettings();
  }
  void setLine(int baud) override {
    if (port_) port_->setLine(baud);
  }
  void restoreLineSettings() override {
    if (port_) port_->restoreLineSettings();
  }
  void setReadTimeout(int milliseconds) override {
    if (port_) port_->setReadTimeout(milliseconds);
  }
  void purgeInput() override {
    if (port_) port_->purgeInput();
  }
  void write(const std::uint8_t* data, std::size_t n) override {
    if (port_) port_->write(data, n);
  }
  std::size_t read(std::uint8_t* data, std::size_t n) override { return port_ ? port_->read(data, n) : 0; }
  void expectAnswerEnd(LineClock::time_point end) override {
    if (port_) port_->expectAnswerEnd(end);
  }
  void close() override {
    if (port_) port_->close();
  }
  LineClock::time_point sentAt() const override { return port_ ? port_->sentAt() : LineClock::time_point{}; }
  LineClock::time_point lastByteAt() const override {
    return port_ ? port_->lastByteAt() : LineClock::time_point{};
  }
  bool lastReadWholeWhenLooked() const override { return port_ && port_->lastReadWholeWhenLooked(); }

 private:
  std::unique_ptr<SerialPort> port_;
};

}  // namespace

std::unique_ptr<SerialPort> MakeSerialPort() { return std::make_unique<DeviceNamePort>(); }

}  // namespace kvn
