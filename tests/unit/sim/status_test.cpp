// The status block as the line carries it: 121-byte answer, fields big-endian where the
// device's firmware puts them, live values that follow commands.
#include <algorithm>

#include "sim_fixture.h"

namespace kvn::sim::test {
namespace {

// Reads status up to 60 times and records data[111] only when it changes. It stops at `last`,
// after 60 reads, or when a read fails. A non-empty `states` seeds the list, so a first read equal
// to its last entry is not recorded again.
class StatusRead : public SimOverPty {
 protected:
  // Collects the drive's states, without repeats, until `last` shows; `data` keeps the last read.
  std::vector<int> driveStatesUntil(int last, Bytes& data, std::vector<int> states = {}) {
    for (int read = 0; read < 60 && (states.empty() || states.back() != last); ++read) {
      data = status();
      if (data.empty()) break;
      if (states.empty() || states.back() != data[111]) states.push_back(data[111]);
    }
    return states;
  }
};

TEST_F(StatusRead, CarriesTheValuesSetOnTheDeviceBigEndian) {
  start();
  Device& device = sim->device();
  // Frozen drift keeps the channel code at exactly 0x1234 in the answer.
  device.freezeDrift(true);
  device.setChannelRaw(1, 0x1234);
  device.raiseAlarm(0x4A);
  device.setChannelFaults(0x05);
  device.setOutputFaults(0x21);
  device.setInputBits(0x1A55);
  device.setFreqClock(1'000'000);
  device.setFreqInput(0, 10'000, 1);
  device.setFreqInput(1, 0x00012345, 2);

  const Bytes answer = client->exchange(ReadRequest(kAddress, 0x0000, 58), 121);
  ASSERT_EQ(answer.size(), 121U);
  EXPECT_EQ(answer[0], kAddress);
  EXPECT_EQ(answer[1], 0x03);
  EXPECT_EQ(answer[2], 116);
  EXPECT_TRUE(HasGoodCrc(answer));
  const Bytes data(answer.begin() + 3, answer.end() - 2);

  EXPECT_EQ(data[0], 0x02) << "power-on reset";
  EXPECT_EQ(data[1], 0x82) << "restart and alarm";
  EXPECT_EQ(data[2], 0x4A);
  EXPECT_EQ(data[3], 0x05);
  EXPECT_EQ(data[10], 0x12);
  EXPECT_EQ(data[11], 0x34);
  // Factory calibration: 0x0CCC at 4 mA, 0x3333 codes to 20 mA, 0..10.
  EXPECT_FLOAT_EQ(F32At(data, 12), (0x1234 - 0x0CCC) * 10.0F / 0x3333);
  EXPECT_EQ(data[76], 0x21);
  // The input bits are the exception to big-endian: 0x1A55 arrives low byte first.
  EXPECT_EQ(data[80], 0x55);
  EXPECT_EQ(data[81], 0x1A);
  EXPECT_EQ(U32At(data, 86), 1'000'000U);
  EXPECT_EQ(U32At(data, 90), 10'000U);
  EXPECT_EQ(U16At(data, 94), 1);
  EXPECT_EQ((Bytes{data[96], data[97], data[98], data[99]}), (Bytes{0x00, 0x01, 0x23, 0x45}));
  EXPECT_EQ(U16At(data, 100), 2);
  EXPECT_EQ(data[102], 1) << "the regulation block gives the controller the drive";
  EXPECT_EQ(data[111], kWait);
  EXPECT_EQ(data[112], kPowerOff);
  EXPECT_EQ(data[115], 0);
  // Each output's value is at offset 4 + 6 × (6 + output) + 2, which gives 42 for the first output
  // and 72 for the sixth.
  for (int output = 0; output < 6; ++output) {
    EXPECT_LT(F32At(data, 4 + 6 * (6 + output) + 2), 200.0F)
        << "output " << output + 1 << " is off";
  }
}

TEST_F(StatusRead, ReportsTheRestartBitOnce) {
  start();
  // The first read reports the restart bit 0x80 and clears it, so the second read must show it
  // off.
  EXPECT_EQ(status().at(1) & 0x80, 0x80);
  EXPECT_EQ(status().at(1) & 0x80, 0);
}

TEST_F(StatusRead, ChannelCodesDriftAroundTheirSetPointUnlessFrozen) {
  start();
  sim->device().setChannelRaw(0, 0x2000);
  std::vector<int> codes;
  // Over 20 reads the code must change at least once, yet stay within 8 codes of 0x2000.
  for (int i = 0; i < 20; ++i) codes.push_back(U16At(status(), 4));
  const auto [low, high] = std::minmax_element(codes.begin(), codes.end());
  EXPECT_LT(*low, *high) << "the code moves";
  EXPECT_GE(*low, 0x2000 - 8);
  EXPECT_LE(*high, 0x2000 + 8);

  sim->device().freezeDrift(true);
  sim->device().setChannelRaw(0, 0x2000);
  EXPECT_EQ(U16At(status(), 4), 0x2000);
  EXPECT_EQ(U16At(status(), 4), 0x2000);
}

TEST_F(StatusRead, FollowsTheDriveThroughItsSequence) {
  start();
  sim->device().freezeDrift(true);
  // Writing 1 to 0x1020 starts the drive, and the states below must appear in this order.
  writeRegister(0x1020, 1);
  Bytes data;
  EXPECT_EQ(driveStatesUntil(kCheckPumps, data),
            (std::vector<int>{kPowerOn, kCheckKM1, kCheckPowerOn, kCheckEnable, kCheckEnablePumps,
                              kStartPump0, kStart, kCheckKM2KM3, kCheckKM2KM3Max, kCheckStart,
                              kCheckPumps}));
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data[112], kPowerOn);
  EXPECT_EQ(data[106], 1) << "pump 1";
  EXPECT_EQ((Bytes{data[107], data[108], data[109], data[110]}), (Bytes{0x42, 0x48, 0x00, 0x00}))
      << "50.0 Hz straddling registers 53 to 55";
  EXPECT_EQ(data[1] & 0x18, 0x18) << "VFD.enable and Pump_1.enable";
  EXPECT_EQ(data[79], 0x3B) << "KM1, KM2, start, start/stop and indicator outputs; KM3 stays off";

  // The first read after writing 0 must already show StopPump with a time-out count of 1. That
  // state is passed in, so the sequence below starts from it.
  writeRegister(0x1020, 0);
  const Bytes stopping = status();
  EXPECT_EQ(stopping.at(112), kPowerOff);
  EXPECT_EQ(stopping.at(111), kStopPump);
  EXPECT_EQ(U16At(stopping, 113), 1) << "time-out counter straddling registers 56 and 57";
  EXPECT_EQ(driveStatesUntil(kWait, data, {kStopPump}),
            (std::vector<int>{kStopPump, kStop, kCheckStop, kPowerOff, kCheckPowerOff, kWait}));
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(F32At(data, 107), 0.0F);
  EXPECT_EQ(data[79], 0x00);
  EXPECT_EQ(data[1] & 0x18, 0);
}

}  // namespace
}  // namespace kvn::sim::test
