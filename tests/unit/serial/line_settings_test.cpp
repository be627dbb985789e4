/*
 * Checks LineSettingsFor, which takes a terminal's current termios and returns the one the port
 * uses. The result is raw 8-bit input and output with no parity, one stop bit, the receiver on and
 * modem lines ignored, VMIN 1 and VTIME 0. The CRTSCTS and HUPCL bits are left as they came, and
 * the speed is 9600 only when exactly that is asked for and 19200 otherwise. Each case starts from
 * a cooked, 7-bit, parity, two-stop, 4800-baud terminal, so every bit that must be cleared was set
 * beforehand.
 */
#include "link/serial_posix_line.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

// A terminal in cooked mode with 7E2 framing, as another program might leave a port.
termios CookedSevenEvenTwo(tcflag_t keptBits) {
  termios t{};
  t.c_iflag = BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN;
  t.c_cflag = CS7 | PARENB | PARODD | CSTOPB | keptBits;
  t.c_cc[VMIN] = 4;
  t.c_cc[VTIME] = 9;
  cfsetispeed(&t, B4800);
  cfsetospeed(&t, B4800);
  return t;
}

TEST(LineSettingsFor, RawEightNOneKeepingFlowControlAndHangUpAsTheyWere) {
  // All four combinations of CRTSCTS and HUPCL are fed in, so the check on those two bits proves
  // they pass through unchanged, neither forced on nor cleared.
  for (const tcflag_t kept : {tcflag_t{0}, tcflag_t{CRTSCTS}, tcflag_t{HUPCL}, tcflag_t{CRTSCTS | HUPCL}}) {
    SCOPED_TRACE(kept);
    const termios line = LineSettingsFor(CookedSevenEvenTwo(kept), 9600);
    EXPECT_EQ(line.c_iflag & (BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_lflag & (ISIG | ICANON | ECHO | ECHONL | IEXTEN), 0u);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(line.c_cflag & (CRTSCTS | HUPCL), kept);
    EXPECT_EQ(line.c_cc[VMIN], 1);
    EXPECT_EQ(line.c_cc[VTIME], 0);
  }
}

TEST(LineSettingsFor, NineThousandSixHundredOrElseNineteenThousandTwoHundred) {
  const struct {
    int baud;
    speed_t speed;
  } cases[] = {{9600, B9600}, {19200, B19200}, {4800, B19200}, {115200, B19200}, {0, B19200}};
  for (const auto& c : cases) {
    const termios line = LineSettingsFor(CookedSevenEvenTwo(0), c.baud);
    EXPECT_EQ(cfgetispeed(&line), c.speed) << c.baud;
    EXPECT_EQ(cfgetospeed(&line), c.speed) << c.baud;
  }
}

}  // namespace
}  // namespace kvn
