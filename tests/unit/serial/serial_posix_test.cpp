/*
 * Drives the POSIX serial port made by MakeSerialPort over a pseudo-terminal. The fixture opens
 * the slave by its path, saves its settings and sets the line to 19200, then the tests talk
 * through the master. They check that a read gathers its count across pieces and returns what came
 * when the time-out ends. They also check that every byte value passes both ways and that a purge
 * drops unread input. Further checks cover a hang-up ending calls at once, a device open in one
 * port being busy for another, and a restore putting the saved termios back. Open failures are
 * checked for a missing name, a file that is no terminal, and a device the user may not open.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>

#include "link/serial_port.h"
#include "tests/unit/serial/line_speed.h"
#include "tests/unit/serial/pty_pair.h"

namespace kvn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Wall-clock bounds: a lower one where the time-out must have passed, and only a far upper one
// where something must happen before a long time-out, so that a loaded machine does not fail them.
constexpr int kLongTimeoutMs = 10000;
constexpr milliseconds kWellBeforeLongTimeout{5000};
constexpr int kShortTimeoutMs = 200;
constexpr milliseconds kTimerSlack{10};

class SerialPortOverPty : public ::testing::Test {
 protected:
  // saveLineSettings must come before setLine so that it captures the terminal as found;
  // restoreLineSettings then puts those settings back.
  void openRaw() {
    const PortOpenResult result = port_->open(pty_.slavePath());
    ASSERT_TRUE(result.ok()) << result.detail;
    port_->saveLineSettings();
    port_->setLine(19200);
  }

  // Reads n bytes, noting how long the read took.
  Bytes read(std::size_t n, milliseconds* took) {
    Bytes bytes(n);
    const auto start = Clock::now();
    // The vector is cut to the count read returns, so a short read shows up as a shorter result.
    bytes.resize(port_->read(bytes.data(), n));
    *took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    return bytes;
  }

  void setTerminal(const termios& settings) { ASSERT_EQ(::tcsetattr(pty_.slave(), TCSANOW, &settings), 0); }

  PtyPair pty_;
  // Declared after pty_, so the port is destroyed first and the pty pair is closed after it.
  std::unique_ptr<SerialPort> port_ = MakeSerialPort();
};

TEST_F(SerialPortOverPty, ReadReturnsOnceTheCountHasArrivedInPieces) {
  openRaw();
  port_->setReadTimeout(kLongTimeoutMs);
  // Three bytes are waiting already and the rest come in two pieces 30 ms apart. The read must
  // keep gathering until ten bytes have come, not return with the first three.
  pty_.send({1, 2, 3});
  std::thread sender([this] {
    std::this_thread::sleep_for(milliseconds(30));
    pty_.send({4, 5, 6, 7});
    std::this_thread::sleep_for(milliseconds(30));
    pty_.send({8, 9, 10, 11, 12});
  });
  milliseconds took{};
  const Bytes first = read(10, &took);
  sender.join();
  EXPECT_EQ(first, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Ending well before the 10 s time-out shows that the read returned on reaching its count.
  EXPECT_LT(took, kWellBeforeLongTimeout);

  // The bytes beyond the count wait for the next read.
  EXPECT_EQ(read(2, &took), (Bytes{11, 12}));
}

TEST_F(SerialPortOverPty, AnAnswerAtLineSpeedIsReadWithAFewWakeUpsNotOneAByte) {
  openRaw();
  port_->setReadTimeout(kLongTimeoutMs);
  // 121 bytes at 19200 baud take about 63 ms (121 × 10 bits / 19200). SleepsOf counts the reading
  // thread's voluntary context switches, so a reader waking for every byte would sleep about 121
  // times against a limit of kFewWakeUps.
  Bytes answer(121);
  std::iota(answer.begin(), answer.end(), 0);
  std::thread sender([&] { SendAtLineSpeed(answer, 19200, [&](std::uint8_t byte) { pty_.send({byte}); }); });
  Bytes got(answer.size());
  const long sleeps = SleepsOf([&] { got.resize(port_->read(got.data(), got.size())); });
  sender.join();
  EXPECT_EQ(got, answer);
  EXPECT_LE(sleeps, kFewWakeUps);
  // Once bytes have arrived, lastByteAt no longer holds the default time point.
  EXPECT_NE(port_->lastByteAt(), LineClock::time_point{});
}

TEST_F(SerialPortOverPty, ShortReadReturnsWhatArrivedOnceTheTimeOutHasPassed) {
  openRaw();
  port_->setReadTimeout(kShortTimeoutMs);
  // The read runs first with nothing sent, then with three bytes waiting. Each time it returns
  // exactly what arrived, and only after the 200 ms time-out, less 10 ms of timer slack.
  for (const Bytes& sent : {Bytes{}, Bytes{0x70, 0x03, 0x3A}}) {
    if (!sent.empty()) pty_.send(sent);
    milliseconds took{};
    EXPECT_EQ(read(10, &took), sent);
    EXPECT_GE(took, milliseconds(kShortTimeoutMs) - kTimerSlack);
    EXPECT_LT(took, kWellBeforeLongTimeout);
  }
}

TEST_F(SerialPortOverPty, EveryByteValuePassesUnchangedBothWays) {
  openRaw();
  // All 256 values, including those a cooked terminal would translate or act on, must pass
  // unchanged in each direction.
  Bytes all(256);
  std::iota(all.begin(), all.end(), 0);

  pty_.send(all);
  port_->setReadTimeout(kLongTimeoutMs);
  milliseconds took{};
  EXPECT_EQ(read(all.size(), &took), all);

  port_->write(all.data(), all.size());
  EXPECT_EQ(pty_.receive(all.size()), all);
}

TEST_F(SerialPortOverPty, PurgeDiscardsInputNobodyHasRead) {
  openRaw();
  pty_.send({1, 2, 3, 4, 5});
  // Waiting until the bytes reach the slave makes sure the purge has something to discard;
  // otherwise they could arrive after it and be read.
  ASSERT_TRUE(pty_.slaveHasInput());
  port_->purgeInput();
  pty_.send({6, 7});
  port_->setReadTimeout(kShortTimeoutMs);
  milliseconds took{};
  // Asking for five returns only the two bytes sent after the purge, once the short time-out has
  // passed.
  EXPECT_EQ(read(5, &took), (Bytes{6, 7}));
}

TEST_F(SerialPortOverPty, HungUpLineEndsReadsAndWritesAtOnce) {
  openRaw();
  pty_.closeMaster();
  port_->setReadTimeout(kLongTimeoutMs);
  milliseconds took{};
  // On a hung-up line the read returns nothing at once instead of waiting out 10 s.
  EXPECT_TRUE(read(10, &took).empty());
  EXPECT_LT(took, kWellBeforeLongTimeout);

  const Bytes frame = {0x70, 0x03, 0x00, 0x00, 0x00, 0x3A, 0xCF, 0x38};
  const auto start = Clock::now();
  // Writing, restoring and closing on the dead line must all return promptly too.
  port_->write(frame.data(), frame.size());
  port_->restoreLineSettings();
  port_->close();
  EXPECT_LT(Clock::now() - start, kWellBeforeLongTimeout);
}

TEST_F(SerialPortOverPty, SecondOpenIsBusyUntilTheFirstCloses) {
  openRaw();
  ::setenv("KVN_COM7", pty_.slavePath().c_str(), 1);
  auto second = MakeSerialPort();
  for (const std::string& name : {pty_.slavePath(), std::string("COM7")}) {
    const PortOpenResult result = second->open(name);
    EXPECT_EQ(result.error, PortOpenError::Busy) << name;
    EXPECT_EQ(result.device, pty_.slavePath());
    EXPECT_FALSE(result.detail.empty());
  }

  port_->close();
  // A second close on a closed port is expected to do no harm.
  port_->close();
  const PortOpenResult reopened = second->open("COM7");
  ::unsetenv("KVN_COM7");
  EXPECT_TRUE(reopened.ok()) << reopened.detail;
  EXPECT_EQ(reopened.device, pty_.slavePath());
  // Once the second port holds the device, the first port is refused in its turn.
  EXPECT_EQ(port_->open(pty_.slavePath()).error, PortOpenError::Busy);
}

TEST_F(SerialPortOverPty, RestorePutsBackTheSettingsThePortHad) {
  // Flags, control characters and 4800 baud unlike anything setLine produces mean that a restore
  // that kept the raw line would fail each comparison.
  termios distinctive = pty_.slaveSettings();
  distinctive.c_iflag |= IXON | IXANY | ICRNL;
  distinctive.c_oflag |= OPOST | ONLCR;
  distinctive.c_lflag |= ICANON | ECHO | ISIG;
  distinctive.c_cflag |= CSTOPB | CRTSCTS | HUPCL;
  distinctive.c_cc[VMIN] = 5;
  distinctive.c_cc[VTIME] = 3;
  cfsetispeed(&distinctive, B4800);
  cfsetospeed(&distinctive, B4800);
  setTerminal(distinctive);
  // The comparison is against what the terminal holds after tcsetattr, not against the requested
  // struct.
  const termios before = pty_.slaveSettings();

  openRaw();
  port_->setLine(9600);
  const termios during = pty_.slaveSettings();
  // Proves the settings did change between the save and the restore.
  ASSERT_EQ(cfgetospeed(&during), B9600);
  port_->restoreLineSettings();
  port_->close();

  const termios after = pty_.slaveSettings();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // Comparing c_cc as bytes requires VMIN 5, VTIME 3 and every other control character to come
  // back.
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
  EXPECT_EQ(cfgetispeed(&after), B4800);
  EXPECT_EQ(cfgetospeed(&after), B4800);
}

TEST_F(SerialPortOverPty, SetLineMakesTheTerminalRawEightNOneAndKeepsFlowControl) {
  termios cooked = pty_.slaveSettings();
  cooked.c_iflag |= IXON | ICRNL;
  cooked.c_lflag |= ICANON | ECHO;
  cooked.c_cflag |= CSTOPB | CRTSCTS;
  setTerminal(cooked);

  openRaw();
  const termios line = pty_.slaveSettings();
  EXPECT_EQ(cfgetospeed(&line), B19200);
  // The line is CS8 with no parity and one stop bit, while the CRTSCTS set beforehand survives.
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8 | CRTSCTS));
  EXPECT_EQ(line.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
}

TEST(SerialPortOpen, NamesWithoutADeviceAreMissing) {
  ::unsetenv("KVN_COM999");
  const struct {
    const char* name;
    const char* device;
  } cases[] = {{"COM999", ""}, {"COM0", ""}, {"ttyUSB0", ""}, {"/dev/kvn-no-such-device", "/dev/kvn-no-such-device"}};
  auto port = MakeSerialPort();
  for (const auto& c : cases) {
    const PortOpenResult result = port->open(c.name);
    EXPECT_EQ(result.error, PortOpenError::Missing) << c.name;
    EXPECT_EQ(result.device, c.device);
    EXPECT_FALSE(result.detail.empty());
  }
}

TEST(SerialPortOpen, FileThatIsNoTerminalIsNotSerial) {
  const PortOpenResult result = MakeSerialPort()->open("/dev/null");
  // /dev/null is a file but no terminal, so the reason is NotSerial and the system error is
  // ENOTTY.
  EXPECT_EQ(result.error, PortOpenError::NotSerial);
  EXPECT_EQ(result.name, "/dev/null");
  EXPECT_EQ(result.systemError, ENOTTY);
  EXPECT_FALSE(result.detail.empty());
}

// The reason, and whether the owner, group and mode of the refusing device were found.
int ReasonWithAccess(const PortOpenResult& result) {
  // Adds 100 when mode 0 and a non-empty owner and group were reported. This packs both facts into
  // one small number that fits a child's exit status; for example NoPermission with a full
  // description becomes NoPermission + 100.
  const bool described = result.mode == 0 && !result.owner.empty() && !result.group.empty();
  return static_cast<int>(result.error) + (described ? 100 : 0);
}

// Opens the path as an ordinary user: root opens every file, so a root test run drops to nobody
// in a child process. Returns ReasonWithAccess, or -1 when the test could not become another user.
int OpenReasonAsUnprivilegedUser(const char* path) {
  if (::geteuid() != 0) return ReasonWithAccess(MakeSerialPort()->open(path));
  constexpr uid_t kNobody = 65534;
  const pid_t child = ::fork();
  if (child == 0) {
    // Supplementary groups go first, then the gid, then the uid, because after setuid the child
    // could no longer change the others. 255 marks a failed switch.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
    ::_exit(ReasonWithAccess(MakeSerialPort()->open(path)));
  }
  int status = 0;
  // A failed fork or wait, a child that did not exit normally, or the 255 marker all give -1.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
    return -1;
  return WEXITSTATUS(status);
}

TEST(SerialPortOpen, DeviceTheUserMayNotOpenIsNoPermission) {
  char path[] = "/tmp/kvn-serial-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::fchmod(fd, 0);
  ::close(fd);
  const int reason = OpenReasonAsUnprivilegedUser(path);
  ::unlink(path);
  // Where the test cannot become another user it skips rather than fails.
  if (reason < 0) GTEST_SKIP() << "cannot open as another user here";
  EXPECT_EQ(reason, static_cast<int>(PortOpenError::NoPermission) + 100) << "with the file's owner, group and mode";
}

}  // namespace
}  // namespace kvn
