// The flash boot area: page buffer, page write, block read-back and the checksum erase.
#include "sim_fixture.h"

namespace kvn::sim::test {
namespace {

using Flash = SimOverPty;

// A block transfer record: a big-endian block number followed by 128 data bytes, 65 registers in
// all.
Bytes BlockRecord(std::uint16_t block, std::uint8_t seed) {
  Bytes record{static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
  for (int i = 0; i < 128; ++i) record.push_back(static_cast<std::uint8_t>(seed + i * 3));
  return record;
}

TEST_F(Flash, PageWrittenFromFourBlocksReadsBack) {
  start();
  // Flash is 64 KiB and starts erased to 0xFF.
  EXPECT_EQ(sim->device().flash(), Bytes(0x10000, 0xFF));
  Bytes page;
  for (std::uint16_t block = 0; block < 4; ++block) {
    const Bytes record = BlockRecord(block, static_cast<std::uint8_t>(0x40 * block + 1));
    // Four 128-byte blocks written to 0x8000 fill the 512-byte page buffer.
    writeRegisters(0x8000, record);
    page.insert(page.end(), record.begin() + 2, record.end());
  }
  // 0x8041 writes the buffered page to 0x7A00 through 0x7BFF. The bytes either side must stay
  // 0xFF.
  writeRegister(0x8041, 0x7A00);
  const Bytes flash = sim->device().flash();
  EXPECT_EQ(Bytes(flash.begin() + 0x7A00, flash.begin() + 0x7C00), page);
  EXPECT_EQ(flash[0x79FF], 0xFF);
  EXPECT_EQ(flash[0x7C00], 0xFF);

  // 0x8048 reads 128 bytes from the given address. The answer is address, 0x10, count 0x80, the
  // data and the CRC: 133 bytes. 0x7B80 − 0x7A00 = 384, so this is the page's last block.
  const Bytes answer = client->exchange(WriteRegister(kAddress, 0x8048, 0x7B80), 133);
  ASSERT_EQ(answer.size(), 133U);
  EXPECT_EQ((Bytes{answer[0], answer[1], answer[2]}), (Bytes{kAddress, 0x10, 0x80}));
  EXPECT_TRUE(HasGoodCrc(answer));
  EXPECT_EQ(Bytes(answer.begin() + 3, answer.end() - 2), Bytes(page.begin() + 384, page.end()));
}

TEST_F(Flash, ChecksumEraseAnswersAndSetsTheFlag) {
  start();
  EXPECT_FALSE(sim->device().checksumErased());
  // Writing 0 to 0x8042 sets the checksum-erased flag, which setChecksumErased can clear from
  // outside.
  writeRegister(0x8042, 0);
  EXPECT_TRUE(sim->device().checksumErased());
  sim->device().setChecksumErased(false);
  EXPECT_FALSE(sim->device().checksumErased());
}

TEST_F(Flash, ImageSetFromOutsideReadsBackOverTheLine) {
  start();
  // An image that is not 64 KiB is refused.
  EXPECT_FALSE(sim->device().setFlash(Bytes(0x8000, 0)));
  Bytes image(0x10000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
  ASSERT_TRUE(sim->device().setFlash(image));
  // 0xFF80 is the last 128-byte block, so the answer carries the image's last 128 bytes.
  const Bytes answer = client->exchange(WriteRegister(kAddress, 0x8048, 0xFF80), 133);
  ASSERT_EQ(answer.size(), 133U);
  EXPECT_EQ(Bytes(answer.begin() + 3, answer.end() - 2), Bytes(image.end() - 128, image.end()));
}

TEST_F(Flash, RefusesMisplacedTransfers) {
  start();
  // Each of these is refused with code 3: block 4 is past the page's four blocks, 128 bytes
  // without a block number is 64 registers, 0x7A80 is not a multiple of 0x200, 0xFFC0 plus 128
  // passes the end, and 0x8042 refuses 1. Flag and flash stay untouched.
  EXPECT_EQ(exceptionFor(WriteRequest(kAddress, 0x8000, BlockRecord(4, 0))), 0x03) << "block 4";
  EXPECT_EQ(exceptionFor(WriteRequest(kAddress, 0x8000, Bytes(128, 0))), 0x03) << "64 registers";
  EXPECT_EQ(exceptionFor(WriteRegister(kAddress, 0x8041, 0x7A80)), 0x03) << "not a page start";
  EXPECT_EQ(exceptionFor(WriteRegister(kAddress, 0x8048, 0xFFC0)), 0x03) << "past the flash";
  EXPECT_EQ(exceptionFor(WriteRegister(kAddress, 0x8042, 1)), 0x03);
  EXPECT_FALSE(sim->device().checksumErased());
  EXPECT_EQ(sim->device().flash(), Bytes(0x10000, 0xFF));
}

}  // namespace
}  // namespace kvn::sim::test
