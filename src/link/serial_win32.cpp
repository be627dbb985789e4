// The serial port on Windows: synchronous ReadFile/WriteFile on "\\.\COMn" with total read
// time-outs. Nothing here asks for the modem lines or waits for comm events, which some drivers
// (and wine on a pseudo-terminal) do not support.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "link/serial_port.h"
#include "link/serial_line_port.h"
#include "link/serial_win32_line.h"
#include "link/system_text_win32.h"

namespace kvn {

DCB LineSettingsFor(const DCB& saved, int baud) {
  DCB line = saved;
  line.DCBlength = sizeof(DCB);
  line.BaudRate = baud == 9600 ? CBR_9600 : CBR_19200;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  line.fBinary = TRUE;
  line.fParity = FALSE;
  // Frames are binary: 0x11 and 0x13 are data, a NUL is data, and a line error must not stop
  // every later read until somebody clears it.
  line.fOutX = FALSE;
  line.fInX = FALSE;
  line.fErrorChar = FALSE;
  line.fNull = FALSE;
  line.fAbortOnError = FALSE;
  return line;
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Where ResolvePortName gives a bare "COMn", CreateFile wants the device namespace: plain "COM10"
// and above would name a file.
constexpr std::string_view kDevicePrefix = "\\\\.\\";

// How long a frame may take to leave: about 1 ms a byte at 9600 baud, doubled, plus a second for
// a slow driver. A line that does not take the frame by then is treated as dead.
constexpr DWORD kWriteMillisecondsPerByte = 2;
constexpr DWORD kWriteMillisecondsExtra = 1000;

PortOpenError ReasonOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DEV_NOT_EXIST:
      return PortOpenError::Missing;
    // Windows answers "access denied" for a port that another program holds open.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return PortOpenError::Busy;
    default:
      return PortOpenError::Other;
  }
}

PortOpenResult Failed(PortOpenResult result, DWORD error) {
  result.error = ReasonOf(error);
  result.detail = SystemText(error);
  // The portable number where the run-time library knows one; the window words it itself.
  const std::error_condition portable =
      std::system_category().default_error_condition(static_cast<int>(error));
  if (portable.category() == std::generic_category()) result.systemError = portable.value();
  return result;
}

// Time the line takes for n bytes: a start bit, 8 data bits and a stop bit each.
Clock::duration WireTime(std::size_t n, int baud) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 * n / baud));
}

class Win32SerialPort final : public SerialPort {
 public:
  ~Win32SerialPort() override { close(); }

  PortOpenResult open(const std::string& name) override {
    close();
    PortOpenResult result;
    result.name = name;
    result.device = ResolvePortName(name);
    if (result.device.empty()) return Failed(std::move(result), ERROR_FILE_NOT_FOUND);
    const std::string path =
        result.device.starts_with(kDevicePrefix) ? result.device : std::string(kDevicePrefix) + result.device;
    // No sharing: the port is ours alone until we close it.
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failed(std::move(result), ::GetLastError());
    // GetCommState tells a serial port from any other device the name may reach.
    DCB current{};
    current.DCBlength = sizeof current;
    if (!::GetCommState(handle, &current) || !::GetCommTimeouts(handle, &savedTimeouts_)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(handle);
      PortOpenResult failed = Failed(std::move(result), error);
      failed.error = PortOpenError::NotSerial;
      return failed;
    }
    handle_ = handle;
    ApplyTimeouts(1);
    return result;
  }

  void saveLineSettings() override {
    saved_.DCBlength = sizeof saved_;
    haveSaved_ = handle_ != INVALID_HANDLE_VALUE && ::GetCommState(handle_, &saved_);
  }

  void setLine(int baud) override {
    DCB from = saved_;
    from.DCBlength = sizeof from;
    if (handle_ == INVALID_HANDLE_VALUE || (!haveSaved_ && !::GetCommState(handle_, &from))) return;
    DCB line = LineSettingsFor(from, baud);
    ::SetCommState(handle_, &line);
    baud_ = baud == 9600 ? 9600 : 19200;
  }

  void restoreLineSettings() override {
    if (handle_ != INVALID_HANDLE_VALUE && haveSaved_) ::SetCommState(handle_, &saved_);
  }

  void setReadTimeout(int ms) override { readTimeout_ = milliseconds(std::max(ms, 0)); }

  // Asking how much input waits is cheaper than a purge, and before nearly every request there
  // is nothing to discard.
  void purgeInput() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handle_, &errors, &status) || status.cbInQue > 0) ::PurgeComm(handle_, PURGE_RXCLEAR);
  }

  // Returns once the driver has taken the frame. The next read's time-out counts from the moment
  // its last byte has left the line, computed from the line speed, since some drivers return from
  // WriteFile as soon as the bytes are buffered.
  void write(const std::uint8_t* data, std::size_t n) override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    const auto start = Clock::now();
    std::size_t sent = 0;
    while (sent < n) {
      DWORD count = 0;
      if (!::WriteFile(handle_, data + sent, static_cast<DWORD>(n - sent), &count, nullptr) || count == 0) {
        break;  // a dead line: the engine sees the missing answer
      }
      sent += count;
    }
    sentBy_ = std::max(Clock::now(), start + WireTime(n, baud_));
  }

  // Returns when n bytes have arrived, when the time-out counted from the call (or from the end
  // of the frame still leaving) has passed, or when the driver reports an error.
  std::size_t read(std::uint8_t* data, std::size_t n) override {
    if (handle_ == INVALID_HANDLE_VALUE) return 0;
    const auto deadline = std::max(Clock::now(), sentBy_) + readTimeout_;
    std::size_t got = 0;
    lastByteAt_ = {};
    while (got < n) {
      const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
      // At least 1 ms: a total time-out of 0 with no interval time-out would wait for ever.
      ApplyTimeouts(static_cast<DWORD>(std::max<long long>(left, 1)));
      DWORD count = 0;
      // A read that times out with nothing may also fail with ERROR_TIMEOUT; either way no more
      // arrived in time.
      if (!::ReadFile(handle_, data + got, static_cast<DWORD>(n - got), &count, nullptr) || count == 0) break;
      got += count;
      // A read returns as its last byte arrives or at the time-out; this is as near as the
      // driver lets us see the arrival.
      lastByteAt_ = Clock::now();
      if (lastByteAt_ >= deadline) break;
    }
    return got;
  }

  void close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // The next program to open the port finds the time-outs it had before us.
    ::SetCommTimeouts(handle_, &savedTimeouts_);
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    haveSaved_ = false;
  }

  Clock::time_point sentAt() const override { return sentBy_; }
  Clock::time_point lastByteAt() const override { return lastByteAt_; }

 private:
  // Reads wait for all their bytes up to the total time-out; writes give up after the frame's
  // longest plausible send time.
  void ApplyTimeouts(DWORD readTotal) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = readTotal;
    timeouts.WriteTotalTimeoutMultiplier = kWriteMillisecondsPerByte;
    timeouts.WriteTotalTimeoutConstant = kWriteMillisecondsExtra;
    ::SetCommTimeouts(handle_, &timeouts);
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DCB saved_{};
  bool haveSaved_ = false;
  COMMTIMEOUTS savedTimeouts_{};
  milliseconds readTimeout_{0};
  int baud_ = 19200;
  Clock::time_point sentBy_{};  // when the last frame written has left the line
  Clock::time_point lastByteAt_{};  // when the last read's last byte came, as near as we can tell
};

}  // namespace

std::unique_ptr<SerialPort> MakeSerialLinePort() { return std::make_unique<Win32SerialPort>(); }

}  // namespace kvn
