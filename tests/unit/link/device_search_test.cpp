#include "link/device_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/commands.h"

namespace kvn {
namespace {

class DeviceSearchTest : public ::testing::Test {
 protected:
  // The engine's side: takes the probe placed and reports on it.
  SearchStep Report(DeviceSearch& search, int flag) {
    EXPECT_EQ(state.nextCommand.exchange(0), CMD_ReadName) << "no probe was placed";
    probed.push_back(state.deviceAddress);
    return search.OnResult(CMD_ReadName, flag);
  }

  LinkState state;
  std::vector<int> probed;
};

TEST_F(DeviceSearchTest, ProbesUpwardToTheDeviceAndResumesOneAboveIt) {
  state.deviceAddress = 0x70;
  DeviceSearch search(state);
  EXPECT_EQ(search.startAddress(), 0x70);
  ASSERT_TRUE(search.Start());
  EXPECT_EQ(Report(search, 0), SearchStep::Probing);
  EXPECT_EQ(Report(search, 0), SearchStep::Probing);
  EXPECT_EQ(Report(search, 1), SearchStep::Found);
  EXPECT_EQ(probed, (std::vector<int>{0x70, 0x71, 0x72}));
  EXPECT_EQ(search.startAddress(), 0x72);
  EXPECT_EQ(state.deviceAddress, 0x72);
  EXPECT_FALSE(search.scanning());
  EXPECT_EQ(state.nextCommand, 0) << "a found device ends the scan";

  ASSERT_TRUE(search.Start());
  EXPECT_EQ(state.deviceAddress, 0x73);
  EXPECT_EQ(Report(search, 0), SearchStep::Probing);
  EXPECT_EQ(state.deviceAddress, 0x74);
}

TEST_F(DeviceSearchTest, ADeviceAtFFWrapsTheNextScanToZeroAndAnEmptyBusStopsAtFF) {
  DeviceSearch search(state);
  search.SetStartAddress(0xFE);
  ASSERT_TRUE(search.Start());
  EXPECT_EQ(Report(search, 0), SearchStep::Probing);
  EXPECT_EQ(Report(search, 1), SearchStep::Found);
  ASSERT_TRUE(search.Start());
  EXPECT_EQ(state.deviceAddress, 0x00);

  search.SetStartAddress(0xFE);  // a typed start address wins over the resume once only
  ASSERT_TRUE(search.Start());
  EXPECT_EQ(state.deviceAddress, 0xFE);
  EXPECT_EQ(Report(search, 0), SearchStep::Probing);
  EXPECT_EQ(Report(search, 0), SearchStep::Exhausted);
  EXPECT_EQ(search.probeAddress(), 0xFF);
  EXPECT_EQ(state.nextCommand, 0);
  EXPECT_FALSE(search.scanning());
}

// All round the bus: on past 0xFF at 0x01 (never the broadcast), ending before the start, so each
// address is asked once; a start at 0x00 asks it too.
TEST_F(DeviceSearchTest, AWholeBusScanWrapsPastFFAndEndsBeforeItsStart) {
  for (const int start : {0x70, 0x01, 0x00, 0xFF}) {
    SCOPED_TRACE(start);
    probed.clear();
    DeviceSearch search(state);
    search.SetStartAddress(static_cast<std::uint8_t>(start));
    search.SetWholeBus(true);
    ASSERT_TRUE(search.Start());
    SearchStep step = SearchStep::Probing;
    while (step == SearchStep::Probing && probed.size() < 300) step = Report(search, 0);
    EXPECT_EQ(step, SearchStep::Exhausted);
    std::vector<int> expected;
    for (int address = start; address <= 0xFF; ++address) expected.push_back(address);
    for (int address = 0x01; address < start; ++address) expected.push_back(address);
    EXPECT_EQ(probed, expected);
    EXPECT_EQ(state.nextCommand, 0);
  }

  DeviceSearch search(state);
  search.SetStartAddress(0xFE);
  search.SetWholeBus(true);
  ASSERT_TRUE(search.Start());
  EXPECT_EQ(Report(search, 0), SearchStep::Probing);
  EXPECT_EQ(Report(search, 0), SearchStep::Probing);
  EXPECT_EQ(Report(search, 1), SearchStep::Found);
  EXPECT_EQ(probed.back(), 0x01);
}

// A scan that finds nothing leaves the link where it worked, never at the last address probed.
TEST_F(DeviceSearchTest, AnEmptyBusPutsTheAddressBackAndKeepsTheLastProbeShown) {
  state.deviceAddress = 0x70;
  DeviceSearch search(state);
  search.SetWholeBus(true);
  ASSERT_TRUE(search.Start());
  SearchStep step = SearchStep::Probing;
  while (step == SearchStep::Probing && probed.size() < 300) step = Report(search, 0);
  EXPECT_EQ(step, SearchStep::Exhausted);
  EXPECT_EQ(state.deviceAddress, 0x70);
  EXPECT_EQ(search.probeAddress(), 0x6F);

  // Up to 0xFF only; then a device found, and a later scan that finds nothing goes back to it.
  search.SetWholeBus(false);
  search.SetStartAddress(0xFE);
  ASSERT_TRUE(search.Start());
  EXPECT_EQ(Report(search, 0), SearchStep::Probing);
  EXPECT_EQ(Report(search, 0), SearchStep::Exhausted);
  EXPECT_EQ(state.deviceAddress, 0x70);
  EXPECT_EQ(search.probeAddress(), 0xFF);

  search.SetStartAddress(0x72);
  ASSERT_TRUE(search.Start());
  EXPECT_EQ(Report(search, 1), SearchStep::Found);
  ASSERT_TRUE(search.Start());
  step = SearchStep::Probing;
  while (step == SearchStep::Probing && probed.size() < 600) step = Report(search, 0);
  EXPECT_EQ(step, SearchStep::Exhausted);
  EXPECT_EQ(state.deviceAddress, 0x72);

  search.Cancel();
  EXPECT_EQ(state.deviceAddress, 0x70) << "Cancel puts back the address of the opening";
}

TEST_F(DeviceSearchTest, CancelRestoresTheAddressAndLateOrForeignResultsAreIgnored) {
  state.deviceAddress = 0x21;
  DeviceSearch search(state);
  search.SetStartAddress(0x40);
  ASSERT_TRUE(search.Start());
  EXPECT_EQ(Report(search, 0), SearchStep::Probing);
  for (const int code : {CMD_ReadStatus, CMD_ErrorSIO, CMD_ReadVersion}) {
    EXPECT_EQ(search.OnResult(code, 1), SearchStep::Ignored) << code;
  }
  EXPECT_EQ(state.deviceAddress, 0x41);

  ASSERT_EQ(state.nextCommand, CMD_ReadName);  // the probe of 0x41, not taken yet
  search.Cancel();
  EXPECT_EQ(state.deviceAddress, 0x21);
  EXPECT_EQ(state.nextCommand, 0) << "a probe not yet taken is withdrawn";
  // The probe that was under way reports after the cancel.
  EXPECT_EQ(search.OnResult(CMD_ReadName, 0), SearchStep::Ignored);
  EXPECT_EQ(search.OnResult(CMD_ReadName, 1), SearchStep::Ignored);
  EXPECT_EQ(state.deviceAddress, 0x21);
}

TEST_F(DeviceSearchTest, NoScanStartsWhileAFlashTransferHoldsTheLink) {
  state.deviceAddress = 0x70;
  DeviceSearch search(state);
  search.SetStartAddress(0x10);
  state.SetTransferActive(true);
  EXPECT_FALSE(search.Start());
  EXPECT_FALSE(search.scanning());
  EXPECT_EQ(state.deviceAddress, 0x70);
  EXPECT_EQ(state.nextCommand, 0);
}

}  // namespace
}  // namespace kvn
