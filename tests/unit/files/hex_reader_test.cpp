#include "hexload/hex_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "file_fixtures.h"

namespace kvn {
namespace {

using test::TempDir;
using test::WriteText;

const std::string kEnd = ":00000001FF\n";
// 02 33 7A at 0x0030.
const std::string kData = ":0300300002337A1E\n";

// kData padded with trailing characters to the given length, without its line end.
std::string PaddedRecord(std::size_t length) {
  std::string line = ":0300300002337A1E";
  line.resize(length, 'x');
  return line;
}

struct HexCase {
  const char* name;
  std::string text;
  bool accepted;
  std::map<std::size_t, std::uint8_t> bytes;  // expected data over the 0xFF background
};

const std::map<std::size_t, std::uint8_t> kDataBytes{{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}};

class HexReaderTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexReaderTest, AcceptsOnlyTheSubsetAndFillsTheImage) {
  const HexCase& c = GetParam();
  const TempDir dir;
  const std::string path = dir / "image.hex";
  WriteText(path, c.text);
  auto image = std::make_unique<FlashImage>();
  image->fill(0x00);

  ASSERT_EQ(ParseHexFile(path, *image), c.accepted);
  if (!c.accepted) return;
  auto expected = std::make_unique<FlashImage>();
  expected->fill(0xFF);
  for (const auto& [address, value] : c.bytes) (*expected)[address] = value;
  EXPECT_TRUE(*image == *expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexReaderTest,
    testing::Values(
        HexCase{"EndOnly", kEnd, true, {}},
        HexCase{"EndLowerCase", ":00000001ff\n", true, {}},
        HexCase{"DataThenEnd", kData + kEnd, true, kDataBytes},
        HexCase{"LowerCaseDigits", ":0300300002337a1e\n" + kEnd, true, kDataBytes},
        HexCase{"CrLfLineEnds", ":0300300002337A1E\r\n:00000001FF\r\n", true, kDataBytes},
        HexCase{"LaterRecordOverwrites",
                kData + ":02003100AABB68\n" + kEnd,
                true,
                {{0x30, 0x02}, {0x31, 0xAA}, {0x32, 0xBB}}},
        HexCase{"RecordsInAnyOrder",
                ":02FFFE00AABB9C\n" + kData + kEnd,
                true,
                {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}, {0xFFFE, 0xAA}, {0xFFFF, 0xBB}}},
        HexCase{"ZeroLengthRecord", ":00123400BA\n" + kEnd, true, {}},
        HexCase{"FfDataStoredLikeAnyOther", ":02000000FF00FF\n" + kEnd, true, {{0x0001, 0x00}}},
        HexCase{"TrailingCharactersIgnored", ":0300300002337A1E;comment\n" + kEnd, true, kDataBytes},
        HexCase{"LinesAfterEndNotRead", kEnd + "garbage\n:0000000AF6\n", true, {}},
        HexCase{"LongestLineThatFits", PaddedRecord(998) + "\n" + kEnd, true, kDataBytes},
        HexCase{"CrLfCountsAsOneCharacter",
                PaddedRecord(998) + "\r\n" + kEnd,
                true,
                kDataBytes},
        HexCase{"LineTooLong", PaddedRecord(999) + "\n" + kEnd, false, {}},
        HexCase{"LineFarTooLong", PaddedRecord(1500) + "\n" + kEnd, false, {}},
        HexCase{"EmptyFile", "", false, {}},
        HexCase{"NoEndRecord", kData, false, {}},
        HexCase{"WrongChecksum", ":0300300002337A1F\n" + kEnd, false, {}},
        HexCase{"NonHexCharacter", ":03003000023G7A1E\n" + kEnd, false, {}},
        HexCase{"RecordCutShort", ":0300300002337A\n" + kEnd, false, {}},
        HexCase{"BlankLineBeforeEnd", kData + "\n" + kEnd, false, {}},
        HexCase{"LeadingBlank", " " + kEnd, false, {}},
        HexCase{"ByteOrderMark", "\xEF\xBB\xBF" + kEnd, false, {}},
        HexCase{"ExtendedLinearAddress", ":020000040000FA\n" + kData + kEnd, false, {}},
        HexCase{"UnknownType", ":0000000AF6\n" + kEnd, false, {}},
        HexCase{"EndWithAddress", ":00000101FE\n", false, {}},
        HexCase{"EndWithWrongChecksum", ":00000001FE\n", false, {}},
        HexCase{"RecordPastTopOfImage", ":02FFFF00AABB9B\n" + kEnd, false, {}}),
    [](const testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

TEST(HexReader, FileThatCannotBeOpenedIsRejected) {
  const TempDir dir;
  FlashImage image{};
  EXPECT_FALSE(ParseHexFile(dir / "missing.hex", image));
}

}  // namespace
}  // namespace kvn
