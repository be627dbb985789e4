/*
 * Tests how COM names map to devices. ComNumber parses a "COMn" name, and OrderSerialDevices
 * filters and ranks scanned device paths. NumberPorts numbers the ordered list from 1 and applies
 * overrides, and ScanSerialDevices reads a device directory together with a tty class directory.
 * ResolvePortName and ListSerialPorts are checked through KVN_COMn environment variables, which
 * each test sets and then unsets so that later tests start without them.
 */
#include "link/port_names_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "link/serial_port.h"
#include "tests/unit/serial/pty_pair.h"

namespace kvn {
namespace {

namespace fs = std::filesystem;
using port_names::ComNumber;
using port_names::NumberPorts;
using port_names::OrderSerialDevices;
using port_names::ScanSerialDevices;
using Paths = std::vector<std::string>;

// Only upper-case COM followed by a number from 1 with no sign and no leading zero gives a number,
// and 0 means the name is not a COM name. So "COM0" and "COM01" give 0, and the seven-digit
// "COM1234567" is refused where the six-digit "COM123456" is accepted.
TEST(ComNumber, AcceptsOnlyComFollowedByANumberFromOne) {
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"COM1", 1}, {"COM9", 9}, {"COM10", 10}, {"COM123456", 123456},
      {"COM0", 0}, {"COM01", 0}, {"COM", 0},   {"COM1x", 0},
      {"COM-1", 0}, {"COM+1", 0}, {"com1", 0}, {"COM1234567", 0},
      {"/dev/ttyS0", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ComNumber(c.name), c.number) << c.name;
}

TEST(OrderSerialDevices, UsbThenAcmThenOnBoardEachInNaturalOrder) {
  // USB adapters come first, then ACM, then on-board ttyS. Within a group the numbers sort as
  // numbers, so ttyUSB2 comes before ttyUSB10 although as text it would follow it.
  const Paths devices = {"/dev/ttyS1",   "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyUSB2",
                         "/dev/ttyS0",   "/dev/ttyUSB0",  "/dev/ttyACM11", "/dev/ttyACM3"};
  EXPECT_EQ(OrderSerialDevices(devices),
            (Paths{"/dev/ttyUSB0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyACM3",
                   "/dev/ttyACM11", "/dev/ttyS0", "/dev/ttyS1"}));
}

TEST(OrderSerialDevices, DropsNamesOfNoGroup) {
  // Only ttyACM1 is a group prefix followed by a plain number. tty1, ttySAC0, console and the pts
  // path match no prefix, while ttyUSB, ttyUSBx and ttyS-1 lack a plain number after theirs.
  const Paths devices = {"/dev/tty1", "/dev/ttyUSB", "/dev/ttyUSBx", "/dev/ttySAC0", "/dev/console",
                         "/dev/ttyS-1", "/dev/ttyACM1", "/dev/pts/3"};
  EXPECT_EQ(OrderSerialDevices(devices), (Paths{"/dev/ttyACM1"}));
}

TEST(NumberPorts, NumbersFromOneAndLetsOverridesReplaceOrAdd) {
  const Paths ordered = {"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"};
  // Override 2 replaces the ACM device that ordering put at COM2, and override 7 adds a port
  // beyond the three scanned ones. That gives four entries sorted by number, with the gap from 4
  // to 6 left empty.
  const std::vector<PortInfo> ports = NumberPorts(ordered, {{2, "/dev/pts/4"}, {7, "/dev/pts/9"}});
  ASSERT_EQ(ports.size(), 4u);
  const struct {
    int number;
    const char* name;
    const char* device;
  } expected[] = {{1, "COM1", "/dev/ttyUSB0"}, {2, "COM2", "/dev/pts/4"}, {3, "COM3", "/dev/ttyS0"},
                  {7, "COM7", "/dev/pts/9"}};
  for (std::size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].number, expected[i].number);
    EXPECT_EQ(ports[i].name, expected[i].name);
    EXPECT_EQ(ports[i].device, expected[i].device);
  }
  // No devices and no overrides give an empty list.
  EXPECT_TRUE(NumberPorts({}, {}).empty());
}

// A fake /dev and sysfs tty class: device nodes are plain files, UART types plain numbers.
class FakeDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name keeps separate test processes from sharing one tree;
    // TearDown removes the whole tree.
    root_ = fs::temp_directory_path() / ("kvn-serial-" + std::to_string(::getpid()));
    fs::create_directories(devDir());
    fs::create_directories(classDir());
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string devDir() const { return (root_ / "dev").string(); }
  std::string classDir() const { return (root_ / "class").string(); }
  // Creates the device node as a one-byte regular file.
  void addNode(const std::string& name) const { std::ofstream(devDir() + "/" + name).put('\0'); }
  // Lays out class/<name>/type holding the number followed by a newline.
  void addUartType(const std::string& name, const char* type) const {
    fs::create_directories(classDir() + "/" + name);
    std::ofstream(classDir() + "/" + name + "/type") << type << "\n";
  }

 private:
  fs::path root_;
};

TEST_F(FakeDevices, OnBoardPortsCountOnlyWithARealUart) {
  for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB1", "ttyACM0", "tty0", "null"})
    addNode(name);
  addUartType("ttyS0", "4");
  addUartType("ttyS1", "0");  // the kernel's placeholder for a UART that is not there
  addUartType("ttyS3", "1");  // ttyS2 has no type at all
  // ttyS1, whose type is 0, and ttyS2, which has no type file, are dropped, while ttyS0 and ttyS3
  // stay. tty0 and null fall into no group. What remains comes back in group order with the device
  // directory as prefix.
  EXPECT_EQ(ScanSerialDevices(devDir(), classDir()),
            (Paths{devDir() + "/ttyUSB1", devDir() + "/ttyACM0", devDir() + "/ttyS0", devDir() + "/ttyS3"}));
}

TEST_F(FakeDevices, MissingDirectoriesGiveNoDevices) {
  // A device directory that is not there gives an empty list, not an error.
  EXPECT_TRUE(ScanSerialDevices(devDir() + "/absent", classDir()).empty());
}

class ComOverride : public ::testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("KVN_COM7");
    ::unsetenv("KVN_COM8");
  }
  // A real pseudo-terminal gives the overrides a device that exists.
  PtyPair pty_;
};

TEST_F(ComOverride, VariableNamesTheDeviceOfItsPortAtEachCall) {
  ::unsetenv("KVN_COM7");
  // Before the variable is set, COM7 does not resolve to the pty. After setting it, the same call
  // returns the pty path, so the variable is read at each call.
  EXPECT_NE(ResolvePortName("COM7"), pty_.slavePath());
  ::setenv("KVN_COM7", pty_.slavePath().c_str(), 1);
  EXPECT_EQ(ResolvePortName("COM7"), pty_.slavePath());

  const std::vector<PortInfo> ports = ListSerialPorts();
  const auto com7 = std::find_if(ports.begin(), ports.end(), [](const PortInfo& p) { return p.number == 7; });
  ASSERT_NE(com7, ports.end());
  EXPECT_EQ(com7->name, "COM7");
  EXPECT_EQ(com7->device, pty_.slavePath());
  // Whatever the scan found, the listed ports come out ordered by COM number.
  EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(),
                             [](const PortInfo& a, const PortInfo& b) { return a.number < b.number; }));
}

TEST_F(ComOverride, OverrideToAnAbsentDeviceResolvesButIsNotListed) {
  ::setenv("KVN_COM8", "/dev/kvn-no-such-device", 1);
  EXPECT_EQ(ResolvePortName("COM8"), "/dev/kvn-no-such-device");
  // The override still resolves, but a port whose device does not exist is left out of the list.
  for (const PortInfo& port : ListSerialPorts()) EXPECT_NE(port.number, 8);
}

// Whether a device server answers shows only when the port is opened; the list shows its link.
TEST_F(ComOverride, ALinkToADeviceServerIsListedAsItIs) {
  ::setenv("KVN_COM8", "rtutcp://127.0.0.1:4001", 1);
  EXPECT_EQ(ResolvePortName("COM8"), "rtutcp://127.0.0.1:4001");
  const std::vector<PortInfo> ports = ListSerialPorts();
  const auto com8 = std::find_if(ports.begin(), ports.end(), [](const PortInfo& p) { return p.number == 8; });
  ASSERT_NE(com8, ports.end());
  EXPECT_EQ(com8->device, "rtutcp://127.0.0.1:4001");
}

TEST(ResolvePortName, PathsResolveToThemselvesOtherNamesToNothing) {
  ::unsetenv("KVN_COM999");
  // Device paths and link URLs resolve to themselves. A COM name with no device, COM0, a bare
  // device name without its directory and the empty name all resolve to an empty string.
  EXPECT_EQ(ResolvePortName("/dev/ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(ResolvePortName("rtutcp://[::1]:4001"), "rtutcp://[::1]:4001");
  EXPECT_EQ(ResolvePortName("COM999"), "");
  EXPECT_EQ(ResolvePortName("COM0"), "");
  EXPECT_EQ(ResolvePortName("ttyUSB0"), "");
  EXPECT_EQ(ResolvePortName(""), "");
}

}  // namespace
}  // namespace kvn
