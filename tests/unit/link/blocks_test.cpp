/*
 * Checks the block tables for each block kind: register counts, where the byte swaps fall, and
 * what ConvertBlock does to the bytes. Each conversion test runs the same way: raw bytes in wire
 * order (most significant byte first) go through ConvertBlock in place and are then copied into
 * the block's struct with memcpy. That copy only gives the right values because the conversion has
 * already put each field into host order.
 */
#include "link/blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace kvn {
namespace {

TEST(Blocks, RegisterCountsAreHalfTheSizePlusOne) {
  EXPECT_EQ(BlockRegisters(BlockKind::Status), 58);
  EXPECT_EQ(BlockRegisters(BlockKind::Settings), 13);
  EXPECT_EQ(BlockRegisters(BlockKind::Calibration), 51);
  EXPECT_EQ(BlockRegisters(BlockKind::Regulation), 27);
  EXPECT_EQ(BlockRegisters(BlockKind::Version), 4);
}

TEST(Blocks, SwapsStayInsideTheBlockAndNeverOverlap) {
  for (BlockKind kind : {BlockKind::Status, BlockKind::Settings, BlockKind::Calibration,
                         BlockKind::Regulation, BlockKind::Version}) {
    std::set<unsigned> covered;
    for (const FieldSwap& f : BlockSwaps(kind)) {
      // A W swap covers two bytes; every other kind is checked as four.
      const unsigned width = f.kind == Swap::W ? 2 : 4;
      ASSERT_LE(f.offset + width, BlockSize(kind));
      for (unsigned b = f.offset; b < f.offset + width; ++b) {
        // insert returns false for a byte already claimed by an earlier swap, so an overlap fails
        // and names that byte.
        EXPECT_TRUE(covered.insert(b).second) << "byte " << b << " swapped twice";
      }
    }
  }
}

TEST(Blocks, StatusFromWireBytesGivesTheNamedFields) {
  // 115 bytes is the Status size, since 115 / 2 + 1 = 58, the register count checked above.
  std::uint8_t wire[115] = {};
  wire[1] = 0x02;                      // statusFlags, a single byte
  wire[4] = 0x12; wire[5] = 0x34;      // measurements[0].raw
  wire[6] = 0x3F; wire[7] = 0x80;      // measurements[0].value = 1.0f
  wire[86] = 0x00; wire[87] = 0x0F; wire[88] = 0x42; wire[89] = 0x40;  // freqClock = 1000000
  wire[107] = 0x42; wire[108] = 0x48;  // VFD.f = 50.0f at an odd offset
  wire[113] = 0x01; wire[114] = 0x02;  // VFD.timeout
  ConvertBlock(BlockKind::Status, wire);
  StatusBlock block;
  std::memcpy(&block, wire, sizeof block);
  EXPECT_EQ(block.statusFlags, 0x02);
  // Unary plus hands EXPECT_EQ a copied value rather than a reference to a field that may sit at
  // an odd offset.
  EXPECT_EQ(+block.measurements[0].raw, 0x1234);
  EXPECT_EQ(+block.measurements[0].value, 1.0f);
  EXPECT_EQ(+block.freqClock, 1000000u);
  EXPECT_EQ(+block.VFD.f, 50.0f);
  EXPECT_EQ(+block.VFD.timeout, 0x0102);
}

TEST(Blocks, ConversionIsItsOwnInverse) {
  CalibrationBlock block{};
  block.channels[5].startValue = -12.5f;
  block.channels[5].faultMax = 0xFFC0;
  block.quartzHz = 22118400;
  std::uint8_t bytes[sizeof block];
  std::memcpy(bytes, &block, sizeof block);
  ConvertBlock(BlockKind::Calibration, bytes);
  EXPECT_EQ(bytes[96], 0x01);  // 22118400 = 0x01518000, most significant byte first
  EXPECT_EQ(bytes[99], 0x00);
  // A second pass swaps every field back, so the bytes must match the struct exactly.
  ConvertBlock(BlockKind::Calibration, bytes);
  EXPECT_EQ(std::memcmp(bytes, &block, sizeof block), 0);
}

}  // namespace
}  // namespace kvn
