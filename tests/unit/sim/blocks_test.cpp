// Parameter blocks and identity registers over the line: reads, writes and what the factory set.
#include <string>

#include "sim/layout.h"
#include "sim_fixture.h"

namespace kvn::sim::test {
namespace {

// One parameter block: the first register and the register count where it is served. The name
// becomes the test's suffix.
struct BlockArea {
  const char* name;
  Block block;
  std::uint16_t first;
  std::uint16_t count;
};

// Combines the simulator-over-pty fixture with a BlockArea parameter.
class BlockRoundTrip : public SimOverPty, public ::testing::WithParamInterface<BlockArea> {};

TEST_P(BlockRoundTrip, WritesWholeAndInPartsAndReadsBack) {
  start();
  const BlockArea area = GetParam();
  // Reading count registers yields 2 × count bytes, which must equal the device's stored image
  // byte for byte.
  const Bytes factory = readRegisters(area.first, area.count);
  EXPECT_EQ(factory, sim->device().block(area.block));

  Bytes image(2U * area.count);
  // The pattern i*7+1 (1, 8, 15, …) makes neighbouring bytes differ, so a shift or swap shows.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
  writeRegisters(area.first, image);
  EXPECT_EQ(sim->device().block(area.block), image);
  EXPECT_EQ(readRegisters(area.first, area.count), image);

  // Register first+n holds bytes 2n and 2n+1, so this two-byte write at first+2 replaces only
  // image bytes 4 and 5.
  writeRegisters(static_cast<std::uint16_t>(area.first + 2), {0xAB, 0xCD});
  image[4] = 0xAB;
  image[5] = 0xCD;
  EXPECT_EQ(sim->device().block(area.block), image);
  // Three registers from first+1 are image bytes 2 through 7.
  EXPECT_EQ(readRegisters(static_cast<std::uint16_t>(area.first + 1), 3),
            Bytes(image.begin() + 2, image.begin() + 8));
}

// 13, 27 and 51 registers give blocks of 26, 54 and 102 bytes, the sizes asserted in the test
// below.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockRoundTrip,
                         ::testing::Values(BlockArea{"Settings", Block::Settings, 0x0100, 13},
                                           BlockArea{"Regulation", Block::Regulation, 0x0200, 27},
                                           BlockArea{"Calibration", Block::Calibration, 0x0300,
                                                     51}),
                         [](const auto& info) { return std::string(info.param.name); });

using Blocks = SimOverPty;

TEST_F(Blocks, FactoryValuesAreEncodedBigEndian) {
  start();
  const Bytes settings = readRegisters(0x0100, 13);
  ASSERT_EQ(settings.size(), 26U);
  EXPECT_EQ(settings[layout::settings::kLossTime], 10);
  // U16At reads the high byte first, so bytes 12 and 13 must hold 0x01F4.
  EXPECT_EQ(U16At(settings, 12), 500);

  const Bytes calibration = readRegisters(0x0300, 51);
  ASSERT_EQ(calibration.size(), 102U);
  // Calibration holds a 16-byte record for each of six channels (96 bytes), followed by the four
  // bytes at 96 to 99. Those read 0x01518000, which is 22118400.
  for (int ch = 0; ch < 6; ++ch) {
    EXPECT_EQ(U16At(calibration, 16 * ch), 0x0CCC);
    EXPECT_EQ(U16At(calibration, 16 * ch + 2), 0x3333);
    EXPECT_EQ(F32At(calibration, 16 * ch + 8), 10.0F);
  }
  EXPECT_EQ((Bytes{calibration[96], calibration[97], calibration[98], calibration[99]}),
            (Bytes{0x01, 0x51, 0x80, 0x00}))
      << "quartz 22118400 Hz";

  const Bytes regulation = readRegisters(0x0200, 27);
  ASSERT_EQ(regulation.size(), 54U);
  EXPECT_EQ(regulation[0], 0x20);
  EXPECT_EQ(regulation[20], 0x25);
  EXPECT_EQ(F32At(regulation, 44), 25.0F);
}

TEST_F(Blocks, RefusesAnImageOfTheWrongSize) {
  start();
  const Bytes before = sim->device().block(Block::Settings);
  // A 24-byte image for the 26-byte settings block is refused and leaves the block untouched. A
  // 26-byte image is taken and served at once.
  EXPECT_FALSE(sim->device().setBlock(Block::Settings, Bytes(24, 0)));
  EXPECT_EQ(sim->device().block(Block::Settings), before);
  EXPECT_TRUE(sim->device().setBlock(Block::Settings, Bytes(26, 0x11)));
  EXPECT_EQ(readRegisters(0x0100, 13), Bytes(26, 0x11));
}

TEST_F(Blocks, VersionSerialAndNameRegisters) {
  start();
  // The four identity registers come back as 1,3 / 15,7 / 0,1 / address,address. The address
  // register carries the address in both bytes.
  EXPECT_EQ(readRegisters(0x0400, 4), (Bytes{1, 3, 15, 7, 0, 1, kAddress, kAddress}));
  const std::string name = "KVN5412-27ds";
  Bytes expectedName(name.begin(), name.end());
  // The name is zero-padded to 16 bytes, filling the eight registers from 0x0404.
  expectedName.resize(16, 0);
  EXPECT_EQ(readRegisters(0x0404, 8), expectedName);
  EXPECT_EQ(readRegisters(0x0402, 1), (Bytes{0, 1}));

  // Registers 0x0401 and 0x0402 take this two-register write, while 0x0400 and the address keep
  // their values.
  writeRegisters(0x0401, {16, 12, 0x03, 0xE7});
  EXPECT_EQ(readRegisters(0x0400, 4), (Bytes{1, 3, 16, 12, 0x03, 0xE7, kAddress, kAddress}));
}

}  // namespace
}  // namespace kvn::sim::test
