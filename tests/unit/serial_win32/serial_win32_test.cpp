/*
 * Tests of the Win32 serial layer. LineSettingsFor takes whatever DCB a port was left with and
 * returns raw 8N1 binary settings at 9600 or 19200 baud, keeping only the CTS, RTS and DTR
 * handshake fields. ResolvePortName accepts COM names and device paths, and NamePortDevice maps a
 * port number to a device that both resolution and open then use. An open through MakeSerialPort
 * reports an error kind, the device it tried and a detail, and ListSerialPorts is checked for
 * order and against an environment list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "link/serial_port.h"
#include "link/serial_win32_line.h"

namespace kvn {
namespace {

// 7E2 with XON/XOFF, NUL stripping, parity replacement and abort on error, as another program
// might leave a port, with the given hardware handshake.
DCB SevenEvenTwo(bool ctsFlow, DWORD rtsControl, DWORD dtrControl) {
  // Value-initialising zeroes every field not set below, so only the flags named here start set.
  DCB dcb{};
  // The Win32 API expects DCBlength to hold the struct size, and the test checks that
  // LineSettingsFor keeps it.
  dcb.DCBlength = sizeof dcb;
  // CBR_4800 is neither target rate, so the BaudRate check proves the rate is replaced and not
  // carried over.
  dcb.BaudRate = CBR_4800;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fParity = TRUE;
  dcb.fOutX = TRUE;
  dcb.fInX = TRUE;
  dcb.fErrorChar = TRUE;
  dcb.fNull = TRUE;
  dcb.fAbortOnError = TRUE;
  dcb.fOutxCtsFlow = ctsFlow;
  dcb.fRtsControl = rtsControl;
  dcb.fDtrControl = dtrControl;
  return dcb;
}

// Each row is a different handshake, covering RTS disable, handshake and toggle. Framing and every
// software flow and error flag must change, while the three handshake fields come back exactly as
// given.
TEST(LineSettingsFor, BinaryEightNOneKeepingTheHandshakeAsItWas) {
  const struct {
    bool ctsFlow;
    DWORD rts;
    DWORD dtr;
  } handshakes[] = {{false, RTS_CONTROL_DISABLE, DTR_CONTROL_DISABLE},
                    {true, RTS_CONTROL_HANDSHAKE, DTR_CONTROL_ENABLE},
                    {false, RTS_CONTROL_TOGGLE, DTR_CONTROL_HANDSHAKE}};
  for (const auto& kept : handshakes) {
    // Labels a failure with the RTS value of the row that produced it.
    SCOPED_TRACE(kept.rts);
    const DCB line = LineSettingsFor(SevenEvenTwo(kept.ctsFlow, kept.rts, kept.dtr), 9600);
    EXPECT_EQ(line.DCBlength, sizeof(DCB));
    EXPECT_EQ(line.ByteSize, 8);
    EXPECT_EQ(line.Parity, NOPARITY);
    EXPECT_EQ(line.StopBits, ONESTOPBIT);
    EXPECT_TRUE(line.fBinary);
    EXPECT_FALSE(line.fParity);
    // All five flags that SevenEvenTwo sets must come back cleared.
    EXPECT_FALSE(line.fOutX || line.fInX || line.fErrorChar || line.fNull || line.fAbortOnError);
    // fOutxCtsFlow is a one-bit field, so it is cast to bool before being compared with the row's
    // bool.
    EXPECT_EQ(static_cast<bool>(line.fOutxCtsFlow), kept.ctsFlow);
    EXPECT_EQ(line.fRtsControl, kept.rts);
    EXPECT_EQ(line.fDtrControl, kept.dtr);
  }
}

// The requested baud chooses between only two rates. 9600 gives CBR_9600, and anything else gives
// CBR_19200. For example, a request for 4800 on a DCB already at 4800 still comes out at 19200.
TEST(LineSettingsFor, NineThousandSixHundredOrElseNineteenThousandTwoHundred) {
  const struct {
    int baud;
    DWORD rate;
  } cases[] = {{9600, CBR_9600}, {19200, CBR_19200}, {4800, CBR_19200}, {115200, CBR_19200}, {0, CBR_19200}};
  for (const auto& c : cases) {
    EXPECT_EQ(LineSettingsFor(SevenEvenTwo(false, RTS_CONTROL_ENABLE, DTR_CONTROL_ENABLE), c.baud).BaudRate, c.rate)
        << c.baud;
  }
}

// COM3 and COM12 come back unchanged, and a "\\.\" device path passes through as given. A bare
// COM, COM0, a leading zero, another prefix or lower case all resolve to an empty string.
TEST(ResolvePortName, ComNamesDeviceNamesAndOverrides) {
  EXPECT_EQ(ResolvePortName("COM3"), "COM3");
  EXPECT_EQ(ResolvePortName("COM12"), "COM12");
  EXPECT_EQ(ResolvePortName("\\\\.\\CNCA0"), "\\\\.\\CNCA0");
  for (const char* nonsense : {"", "COM", "COM0", "COM03", "LPT1", "com3"}) {
    EXPECT_EQ(ResolvePortName(nonsense), "") << nonsense;
  }
  // After this mapping, COM41 resolves to the mapped device instead of to itself.
  NamePortDevice(41, "\\\\.\\CNCB7");
  EXPECT_EQ(ResolvePortName("COM41"), "\\\\.\\CNCB7");
}

TEST(Win32SerialPort, OpenFailuresKeepTheirReason) {
  const auto port = MakeSerialPort();
  NamePortDevice(42, "\\\\.\\KVN-NO-SUCH-PORT");
  // COM42 maps to a device that does not exist. The result must name that device, report Missing
  // and carry a non-empty detail.
  const PortOpenResult missing = port->open("COM42");
  EXPECT_EQ(missing.error, PortOpenError::Missing);
  EXPECT_EQ(missing.device, "\\\\.\\KVN-NO-SUCH-PORT");
  EXPECT_FALSE(missing.detail.empty());

  // COM0 fails name resolution, and that is reported as Missing as well.
  EXPECT_EQ(port->open("COM0").error, PortOpenError::Missing);

  // A device that opens but is no serial port is refused, not used.
  NamePortDevice(43, "\\\\.\\NUL");
  const PortOpenResult notSerial = port->open("COM43");
  EXPECT_FALSE(notSerial.ok());
  EXPECT_EQ(notSerial.device, "\\\\.\\NUL");
}

// scripts/test-windows maps COM7 and COM8 in its wine prefix and names them in
// KVN_EXPECTED_PORTS; elsewhere the list is whatever the machine has.
TEST(ListSerialPorts, RisingNumbersEachNamedByItsNumberWithTheMappedPorts) {
  // Ports must be ordered by strictly rising number, each named "COM" plus its number, with a
  // non-empty device.
  const std::vector<PortInfo> ports = ListSerialPorts();
  for (std::size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].name, "COM" + std::to_string(ports[i].number));
    EXPECT_FALSE(ports[i].device.empty());
    if (i > 0) {
      // The strict less-than rules out duplicate numbers as well as disorder.
      EXPECT_LT(ports[i - 1].number, ports[i].number);
    }
  }
  // The variable holds port names separated by whitespace. When it is unset, the stream is empty
  // and no name is required.
  std::istringstream expected(std::getenv("KVN_EXPECTED_PORTS") != nullptr ? std::getenv("KVN_EXPECTED_PORTS") : "");
  for (std::string name; expected >> name;) {
    EXPECT_TRUE(std::any_of(ports.begin(), ports.end(), [&](const PortInfo& port) { return port.name == name; }))
        << name << " is not listed";
  }
}

}  // namespace
}  // namespace kvn
