/*
 * Checks ParseHexFile against a table of Intel HEX texts. Each case is written to a file in a
 * fresh temporary folder and parsed into a FlashImage and a HexCoverage. The result is then
 * compared with the expected fault, line and value. For accepted texts the whole image must equal
 * a 0xFF background holding only the listed bytes, and coverage must mark exactly those addresses.
 * The rows cover the accepted subset, line length limits and each fault kind.
 */
#include "hexload/hex_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "file_fixtures.h"

namespace kvn {
namespace {

using test::TempDir;
using test::WriteText;

// The end record: count 00, address 0000, type 01; its checksum FF is the two's complement of the
// byte sum 01.
const std::string kEnd = ":00000001FF\n";
// 02 33 7A at 0x0030.
const std::string kData = ":0300300002337A1E\n";

// kData padded with trailing characters to the given length, without its line end.
std::string PaddedRecord(std::size_t length) {
  // Checksum worked: 03+00+30+00+02+33+7A sums to 0xE2, and 0x100-0xE2 gives the final 1E. Padding
  // with 'x' then lengthens the line past the record.
  std::string line = ":0300300002337A1E";
  line.resize(length, 'x');
  return line;
}

// The name becomes the gtest case name, so each must be unique and hold only letters, digits or
// underscores.
struct HexCase {
  const char* name;
  std::string text;
  HexReadResult result;                       // accepted, or the fault with its line
  std::map<std::size_t, std::uint8_t> bytes;  // expected data over the 0xFF background
};

// The value-initialized result stands for acceptance; fault, line and value are all compared, so
// accepted rows expect line and value at their defaults.
constexpr HexReadResult kAccepted{};
// value defaults to 0; the rows that set it pass the rejected base (0x0001, 0x1000) or the record
// type (0x0A).
constexpr HexReadResult Fault(HexFault fault, int line, unsigned value = 0) { return {fault, line, value}; }

const std::map<std::size_t, std::uint8_t> kDataBytes{{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}};

class HexReaderTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexReaderTest, AcceptsOnlyTheSubsetAndFillsTheImage) {
  const HexCase& c = GetParam();
  const TempDir dir;
  const std::string path = dir / "image.hex";
  WriteText(path, c.text);
  auto image = std::make_unique<FlashImage>();
  // Image and coverage start opposite to what is expected, so a match proves ParseHexFile itself
  // resets every byte to 0xFF and unmarks every address it does not write.
  image->fill(0x00);
  auto written = std::make_unique<HexCoverage>();
  written->set();

  const HexReadResult result = ParseHexFile(path, *image, written.get());
  EXPECT_EQ(result.fault, c.result.fault);
  EXPECT_EQ(result.line, c.result.line);
  EXPECT_EQ(result.value, c.result.value);
  // After a fault the image and coverage are not checked.
  if (!c.result.accepted()) return;
  auto expected = std::make_unique<FlashImage>();
  expected->fill(0xFF);
  HexCoverage expectedWritten;
  for (const auto& [address, value] : c.bytes) {
    (*expected)[address] = value;
    expectedWritten.set(address);
  }
  // The whole image is compared, so a stray write anywhere fails the case.
  EXPECT_TRUE(*image == *expected);
  EXPECT_EQ(*written, expectedWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexReaderTest,
    testing::Values(
        HexCase{"EndOnly", kEnd, kAccepted, {}},
        HexCase{"EndLowerCase", ":00000001ff\n", kAccepted, {}},
        HexCase{"DataThenEnd", kData + kEnd, kAccepted, kDataBytes},
        HexCase{"LowerCaseDigits", ":0300300002337a1e\n" + kEnd, kAccepted, kDataBytes},
        HexCase{"CrLfLineEnds", ":0300300002337A1E\r\n:00000001FF\r\n", kAccepted, kDataBytes},
        HexCase{"LaterRecordOverwrites",
                kData + ":02003100AABB68\n" + kEnd,
                kAccepted,
                {{0x30, 0x02}, {0x31, 0xAA}, {0x32, 0xBB}}},
        HexCase{"RecordsInAnyOrder",
                ":02FFFE00AABB9C\n" + kData + kEnd,
                kAccepted,
                {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}, {0xFFFE, 0xAA}, {0xFFFF, 0xBB}}},
        HexCase{"ZeroLengthRecord", ":00123400BA\n" + kEnd, kAccepted, {}},
        HexCase{"FfDataStoredLikeAnyOther", ":02000000FF00FF\n" + kEnd, kAccepted, {{0x0000, 0xFF}, {0x0001, 0x00}}},
        HexCase{"TrailingCharactersIgnored", ":0300300002337A1E;comment\n" + kEnd, kAccepted, kDataBytes},
        HexCase{"LinesAfterEndNotRead", kEnd + "garbage\n:0000000AF6\n", kAccepted, {}},
        HexCase{"LongestLineThatFits", PaddedRecord(998) + "\n" + kEnd, kAccepted, kDataBytes},
        HexCase{"CrLfCountsAsOneCharacter",
                PaddedRecord(998) + "\r\n" + kEnd,
                kAccepted,
                kDataBytes},
        HexCase{"LineTooLong", PaddedRecord(999) + "\n" + kEnd, Fault(HexFault::LineTooLong, 1), {}},
        HexCase{"LineFarTooLong", PaddedRecord(1500) + "\n" + kEnd, Fault(HexFault::LineTooLong, 1), {}},
        HexCase{"EmptyFile", "", Fault(HexFault::NoEndRecord, 0), {}},
        HexCase{"NoEndRecord", kData, Fault(HexFault::NoEndRecord, 0), {}},
        HexCase{"WrongChecksum", kData + ":0300300002337A1F\n" + kEnd, Fault(HexFault::BadChecksum, 2), {}},
        HexCase{"NonHexCharacter", ":03003000023G7A1E\n" + kEnd, Fault(HexFault::BadDigits, 1), {}},
        HexCase{"RecordCutShort", ":0300300002337A\n" + kEnd, Fault(HexFault::BadDigits, 1), {}},
        HexCase{"BlankLineBeforeEnd", kData + "\n" + kEnd, Fault(HexFault::NoColon, 2), {}},
        HexCase{"LeadingBlank", " " + kEnd, Fault(HexFault::NoColon, 1), {}},
        HexCase{"ByteOrderMark", "\xEF\xBB\xBF" + kEnd, Fault(HexFault::NoColon, 1), {}},
        // Address records that leave the image as it is, as standard tools write them.
        HexCase{"ExtendedLinearAddressZero", ":020000040000FA\n" + kData + kEnd, kAccepted, kDataBytes},
        HexCase{"ExtendedSegmentAddressZero", ":020000020000FC\n" + kData + kEnd, kAccepted, kDataBytes},
        HexCase{"StartSegmentAddress", kData + ":0400000300003800C1\n" + kEnd, kAccepted, kDataBytes},
        HexCase{"StartLinearAddress", kData + ":04000005000000CD2A\n" + kEnd, kAccepted, kDataBytes},
        HexCase{"ExtendedLinearAddressNonZero",
                kData + ":020000040001F9\n" + kData + kEnd,
                Fault(HexFault::NonZeroBase, 2, 0x0001),
                {}},
        HexCase{"ExtendedSegmentAddressNonZero",
                ":020000021000EC\n" + kEnd,
                Fault(HexFault::NonZeroBase, 1, 0x1000),
                {}},
        HexCase{"AddressRecordOfWrongLength", ":0400000400000000F8\n" + kEnd, Fault(HexFault::BadAddressRecord, 1), {}},
        HexCase{"AddressRecordWithAnAddress", ":020010040000EA\n" + kEnd, Fault(HexFault::BadAddressRecord, 1), {}},
        HexCase{"AddressRecordWithWrongChecksum", ":020000040000FB\n" + kEnd, Fault(HexFault::BadChecksum, 1), {}},
        HexCase{"LineNumbersCountCrLfLines",
                ":0300300002337A1E\r\n:0300300002337A1F\r\n" + kEnd,
                Fault(HexFault::BadChecksum, 2),
                {}},
        HexCase{"UnknownType", kData + ":0000000AF6\n" + kEnd, Fault(HexFault::UnsupportedType, 2, 0x0A), {}},
        HexCase{"EndWithAddress", ":00000101FE\n", Fault(HexFault::BadEndRecord, 1), {}},
        HexCase{"EndWithWrongChecksum", ":00000001FE\n", Fault(HexFault::BadEndRecord, 1), {}},
        HexCase{"RecordPastTopOfImage", ":02FFFF00AABB9B\n" + kEnd, Fault(HexFault::PastImageEnd, 1), {}}),
    [](const testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

// No coverage pointer is passed here; a name never written in the fresh folder gives CannotOpen.
TEST(HexReader, FileThatCannotBeOpenedIsRejected) {
  const TempDir dir;
  FlashImage image{};
  EXPECT_EQ(ParseHexFile(dir / "missing.hex", image).fault, HexFault::CannotOpen);
}

}  // namespace
}  // namespace kvn
