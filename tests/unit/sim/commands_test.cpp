// The command registers: what each write makes the device do, and what it refuses.
#include <thread>

#include "sim_fixture.h"

namespace kvn::sim::test {
namespace {

using Commands = SimOverPty;

TEST_F(Commands, ManualOutputsShowInTheOutputBits) {
  start();
  sim->device().freezeDrift(true);
  // The high byte 0x23 (bits 0, 1 and 5) selects the outputs and the low byte 0x21 (bits 0 and 5)
  // sets their states, so outputBits is 0x21.
  writeRegister(0x1002, 0x2321);  // outputs 1, 2 and 6 under manual control: 1 and 6 on
  EXPECT_EQ(sim->device().outputBits(), 0x21);
  const Bytes data = status();
  EXPECT_EQ(data.at(79), 0x21);
  // Status data has a 4-byte head followed by 6-byte records. Index 6 follows the six channel
  // records, and its float starts at byte 2 of the record.
  EXPECT_NEAR(F32At(data, 4 + 6 * 6 + 2), 24000.0F, 100.0F) << "output 1 in mV";
  EXPECT_LT(F32At(data, 4 + 6 * 7 + 2), 200.0F) << "output 2 in mV";

  writeRegister(0x1002, 0x0000);  // all back to the device
  EXPECT_EQ(status().at(79), 0x00);
}

TEST_F(Commands, SelectedDacsTakeTheirValues) {
  start();
  // A DAC's first byte of 0 leaves the value unapplied and status byte 84 at 0. First byte 1 on
  // the second DAC applies 0xC8, which is 200.
  writeRegisters(0x1003, {0x00, 0x0A, 0x01, 0xC8});
  EXPECT_EQ(status().at(84), 0);
  EXPECT_EQ(status().at(85), 200);
  writeRegisters(0x1003, {0x01, 0x05});
  writeRegisters(0x1004, {0x01, 0x07});
  EXPECT_EQ(sim->device().analogOut(0), 5);
  EXPECT_EQ(sim->device().analogOut(1), 7);
  // A select byte of 2 is refused with code 3, and DAC 0 keeps the 5 it had.
  EXPECT_EQ(exceptionFor(WriteRequest(kAddress, 0x1003, {0x02, 0x10})), 0x03);
  EXPECT_EQ(sim->device().analogOut(0), 5);
}

TEST_F(Commands, CalibrationStoresTheChannelsCodes) {
  start();
  Device& device = sim->device();
  device.freezeDrift(true);
  // Command 0x1011 takes the channel in its high byte and point 0 or 1 in its low byte, and stores
  // the channel's raw code at that moment.
  device.setChannelRaw(3, 0x1000);
  writeRegister(0x1011, 0x0300);
  device.setChannelRaw(3, 0x4000);
  writeRegister(0x1011, 0x0301);
  const Bytes calibration = readRegisters(0x0300, 51);
  EXPECT_EQ(U16At(calibration, 16 * 3), 0x1000);
  // Point 1 is stored relative to point 0: 0x4000 − 0x1000 = 0x3000.
  EXPECT_EQ(U16At(calibration, 16 * 3 + 2), 0x3000);
  EXPECT_EQ(U16At(calibration, 16 * 2), 0x0CCC) << "other channels keep theirs";
  EXPECT_FLOAT_EQ(F32At(status(), 4 + 6 * 3 + 2), 10.0F) << "the code is now the channel's 20 mA";

  // Channel 6 (only 0 to 5 exist) and point 2 are both refused with code 3.
  EXPECT_EQ(exceptionFor(WriteRegister(kAddress, 0x1011, 0x0600)), 0x03);
  EXPECT_EQ(exceptionFor(WriteRegister(kAddress, 0x1011, 0x0002)), 0x03);
}

TEST_F(Commands, NewAddressAnswersFromTheOldOneThenMoves) {
  start();
  // The write to the address register is answered from the old address. Requests to the old
  // address are then ignored, and byte 6 of the identity registers read at 0x20 shows the new
  // address.
  const Bytes answer = client->exchange(WriteRegister(kAddress, 0x0403, 0x2020), 8);
  ASSERT_EQ(answer.size(), 8U);
  EXPECT_EQ(answer[0], kAddress);
  EXPECT_TRUE(HasGoodCrc(answer));
  EXPECT_TRUE(client->exchange(ReadRequest(kAddress, 0, 58), 121, kSilenceWait).empty());
  EXPECT_EQ(readRegisters(0x0400, 4, 0x20).at(6), 0x20);

  // Zero, 0xF8F8 and a value whose two bytes differ are refused, and the address stays 0x20.
  for (std::uint16_t refused : {0x0000, 0xF8F8, 0x2021}) {
    EXPECT_EQ(exceptionFor(WriteRegister(0x20, 0x0403, refused)), 0x03) << std::hex << refused;
  }
  EXPECT_EQ(sim->device().address(), 0x20);
}

TEST_F(Commands, ResetOfAlarmsClearsAlarmAndFaults) {
  start();
  Device& device = sim->device();
  device.raiseAlarm(0x22);
  device.setChannelFaults(0x04);
  device.setOutputFaults(0x01);
  // Writing 0 to 0x1018 clears the alarm bit 0x02 in status byte 1, the fault bytes 2 and 3, and
  // byte 76.
  writeRegister(0x1018, 0);
  const Bytes data = status();
  EXPECT_EQ(data.at(1) & 0x02, 0);
  EXPECT_EQ(data.at(2), 0);
  EXPECT_EQ(data.at(3), 0);
  EXPECT_EQ(data.at(76), 0);
}

TEST_F(Commands, RebootRestoresStartValuesAfterItsSilence) {
  start();
  status();  // takes the power-on restart bit
  writeRegisters(0x1003, {0x01, 0x33, 0x01, 0x44});
  writeRegister(0x1002, 0x0101);
  // A reboot request gets no answer, so the test waits for the log to record the request instead
  // of waiting for a reply, then sleeps through the silence with a 50 ms margin.
  const std::size_t logged = sim->log().size();
  client->send(WriteRegister(kAddress, 0x100B, 0));
  ASSERT_TRUE(sim->log().waitForSize(logged + 1, kAnswerWait));
  std::this_thread::sleep_for(Defaults().rebootSilence + milliseconds(50));
  const Bytes data = status();
  // Byte 0 gives the reset cause and bit 0x80 of byte 1 is the restart bit. The bit is taken by
  // one status read, so the read on the next line finds it clear.
  EXPECT_EQ(data.at(0), 0x10) << "software reset";
  EXPECT_EQ(data.at(1) & 0x80, 0x80);
  EXPECT_EQ(data.at(79), 0x00) << "manual outputs released";
  EXPECT_EQ(data.at(84), 0) << "DAC at its start value";
  EXPECT_EQ(status().at(1) & 0x80, 0);
}

// The only test that waits the real two seconds.
TEST_F(Commands, RebootIsSilentForTwoSeconds) {
  // The options are kept so the sleep below uses the same rebootSilence the simulator was started
  // with.
  SimOptions options;
  start(options);
  EXPECT_TRUE(client->exchange(WriteRegister(kAddress, 0x100B, 0), 8, kSilenceWait).empty());
  EXPECT_TRUE(client->exchange(ReadRequest(kAddress, 0, 58), 121, kSilenceWait).empty());
  ASSERT_TRUE(sim->log().waitForSize(2, kAnswerWait));
  // The sleep counts from the logged time of the reboot request, so the two silent exchanges'
  // waits do not add to it.
  std::this_thread::sleep_until(sim->log().entries()[0].time + options.rebootSilence +
                                milliseconds(50));
  EXPECT_EQ(status().at(1) & 0x80, 0x80);

  const auto log = sim->log().entries();
  // The log shows the reboot as NoAnswer, the read made during the silence as Restarting, then the
  // first answered status.
  ASSERT_GE(log.size(), 3U);
  EXPECT_EQ(log[0].command, "reboot");
  EXPECT_EQ(log[0].outcome, Outcome::NoAnswer);
  EXPECT_EQ(log[1].outcome, Outcome::Restarting);
  EXPECT_EQ(log[2].outcome, Outcome::Answered);
}

TEST_F(Commands, RefusesValuesOutsideTheirRange) {
  start();
  EXPECT_EQ(exceptionFor(WriteRegister(kAddress, 0x1020, 2)), 0x03);
  EXPECT_EQ(exceptionFor(WriteRegister(kAddress, 0x100B, 1)), 0x03);
  EXPECT_EQ(exceptionFor(WriteRegister(kAddress, 0x1018, 5)), 0x03);
}

}  // namespace
}  // namespace kvn::sim::test
