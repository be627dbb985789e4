// The engine's only view of the serial line. One implementation per platform (serial_posix.cpp,
// serial_win32.cpp), chosen by the build; a device named rtutcp://HOST:PORT is a TCP connection to
// a serial device server instead (transport_tcp.cpp), and rfc2217://HOST:PORT one that also sets
// the server's line (transport_rfc2217.cpp), on every system. Tests may substitute their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/line_timing.h"

namespace kvn {

enum class PortOpenError {
  None,
  Missing,       // no device behind the name
  Busy,          // the device exists but another program holds it
  NoPermission,  // the device exists but this user may not open it
  NotSerial,     // the name leads to something that is not a serial line
  BadAddress,    // an rtutcp:// or rfc2217:// name that is no HOST:PORT (the reason in detail)
  UnknownHost,   // the host name of a TCP link does not resolve
  Refused,       // the host is there but nothing listens on the port
  Unreachable,   // no way to the host, or no answer within the connect time limit (ETIMEDOUT)
  ComPortRefused,  // an rfc2217:// server that refuses the COM port option
  LineNotSet,    // an rfc2217:// server that did not acknowledge the line settings in time (ETIMEDOUT),
                 // closed the connection instead (ECONNRESET), or set other settings (no error)
  Other,
};

struct PortOpenResult {
  PortOpenError error = PortOpenError::None;
  std::string device;  // the device the name resolved to, empty when it resolved to nothing
  std::string detail;  // the system's words, in English, for a log line
  std::string name;    // the name asked for: "COM3" or a device path
  int systemError = 0;  // the errno value behind the failure (a std::errc), 0 when there was none
  // Who may open the device, when it exists: its owner, its group and its permission bits.
  std::string owner;
  std::string group;
  unsigned mode = 0;
  bool ok() const { return error == PortOpenError::None; }
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens "COMn" (or a device path) exclusively, for reading and writing.
  virtual PortOpenResult open(const std::string& name) = 0;
  // Remembers the line settings the port has now; restoreLineSettings puts them back.
  virtual void saveLineSettings() = 0;
  // From the saved settings: the baud rate (9600 or 19200), 8N1, binary mode; hardware flow
  // control and the modem lines stay as they were.
  virtual void setLine(int baud) = 0;
  virtual void restoreLineSettings() = 0;
  // Total time-out of the next reads, in milliseconds.
  virtual void setReadTimeout(int milliseconds) = 0;
  // Discards whatever the line has delivered and nobody has read.
  virtual void purgeInput() = 0;
  // Writes the frame. The next read's time-out counts from the moment its last byte has left the
  // line, as if the write had blocked until then.
  virtual void write(const std::uint8_t* data, std::size_t n) = 0;
  // Reads exactly n bytes, or fewer when the time-out passes first; returns the count.
  virtual std::size_t read(std::uint8_t* data, std::size_t n) = 0;
  // The answer the next read waits for should be complete at `end`. A port that would otherwise
  // wake for its first bytes may sleep until then and take it at once; the time-out stays as it is.
  virtual void expectAnswerEnd(LineClock::time_point /*end*/) {}
  virtual void close() = 0;

  // For the exchange records: when the last frame written had left the line (the moment the read
  // time-out counts from), and when the last byte of the last read arrived. A port that cannot
  // tell, or a read that got nothing, gives LineClock::time_point{}; the engine then uses its own
  // clock around write and read.
  virtual LineClock::time_point sentAt() const { return {}; }
  virtual LineClock::time_point lastByteAt() const { return {}; }
  // The last read found its whole answer there when it first looked, at the expected end: the
  // answer came by then, and lastByteAt() cannot tell how much sooner.
  virtual bool lastReadWholeWhenLooked() const { return false; }
};

// A port that opens whatever the name leads to: a serial line, an rtutcp:// or an rfc2217:// link.
std::unique_ptr<SerialPort> MakeSerialPort();

struct PortInfo {
  int number;          // n of "COMn"
  std::string name;    // "COMn"
  std::string device;  // "/dev/ttyUSB0", "\\Device\\Serial0"
};

// The ports that exist now, in rising number. On Linux COMn is KVN_COM<n> when that variable is
// set, else the n-th serial device present: /dev/ttyUSB*, /dev/ttyACM*, then /dev/ttyS* with a
// real UART, each in natural order. On Windows they are the system's COMn ports.
std::vector<PortInfo> ListSerialPorts();

// The device behind "COMn" (KVN_COM<n> when set, on every system), or the name itself when it is
// a path (/dev/ttyUSB0, \\.\CNCA0) or a TCP link (rtutcp://, rfc2217://); empty when there is none.
std::string ResolvePortName(const std::string& name);

// Puts device behind "COM<number>" for this process and the programs it starts, as setting
// KVN_COM<number> would.
void NamePortDevice(int number, const std::string& device);

}  // namespace kvn
