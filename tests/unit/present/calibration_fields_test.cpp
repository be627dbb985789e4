/*
 * Checks how a calibration block becomes display text and how typed text is committed back into
 * it. ViewOfCalibration gives each channel its values with two decimals, its codes as 0x-prefixed
 * hex, its fault limits as four hex digits, and the quartz in decimal. Each Commit function takes
 * the block, a channel index and the typed text, and returns a FieldOutcome. Its text is the value
 * now shown, or the allowed range when the text is refused.
 */
#include "present/calibration_fields.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kvn {
namespace {

// End value and end code are start plus span: 4.0 + 16.0 shows "20.00", and 0xFFF0 + 0x0020 shows
// 0x10010, five digits because the sum is kept wider than 16 bits.
TEST(CalibrationFields, ViewShowsValuesCodesAndLimits) {
  CalibrationBlock block{};
  ChannelCalibration channel{};
  channel.startCode = 0xFFF0;
  channel.codeSpan = 0x0020;
  channel.startValue = 4.0F;
  channel.valueSpan = 16.0F;
  channel.faultMin = 0x0800;
  channel.faultMax = 0xFFC0;
  block.channels[2] = channel;
  // The largest 32-bit unsigned value must come out as its full unsigned decimal.
  block.quartzHz = 4294967295U;

  const CalibrationView view = ViewOfCalibration(block);
  const ChannelView& shown = view.channels[2];
  EXPECT_EQ(shown.startValue, "4.00");
  EXPECT_EQ(shown.endValue, "20.00");
  EXPECT_EQ(shown.startCode, "0xFFF0");
  EXPECT_EQ(shown.endCode, "0x10010");  // the sum is not reduced to 16 bits
  EXPECT_EQ(shown.faultMin, "0800");
  EXPECT_EQ(shown.faultMax, "FFC0");
  // Channel 0 stays zeroed, so its end code is 0 + 0, printed at the four-digit minimum width.
  EXPECT_EQ(view.channels[0].endCode, "0x0000");
  EXPECT_EQ(view.quartz, "4294967295");
}

// Values are clamped to ±9999.99 and fault limits to FFC0, and a comma counts as the decimal point
// ("1,5" gives 1.50). Unreadable text, "1e300" and a "0x" prefix are refused, and the field then
// shows its range.
TEST(CalibrationFields, TypedFieldsClampOrRefuse) {
  const struct {
    int field;  // 0 start, 1 end, 2 fault min, 3 fault max
    const char* typed;
    bool accepted;
    const char* shown;
  } cases[] = {
      {0, "12345", true, "9999.99"},  {0, "-20000", true, "-9999.99"},
      {0, "abc", false, "от -9999.99 до 9999.99"}, {0, "1,5", true, "1.50"},
      {1, "1e300", false, "от -9999.99 до 9999.99"}, {2, "FFFF", true, "FFC0"},
      {2, "12G4", false, "от 0000 до FFC0"}, {3, "0x900", false, "от 0000 до FFC0"},
      {3, "ffbf", true, "FFBF"},
  };
  for (const auto& c : cases) {
    CalibrationBlock block{};
    // This copy is what a refused case is compared against.
    const CalibrationBlock before = block;
    FieldOutcome outcome;
    switch (c.field) {
      case 0: outcome = CommitStartValue(block, 4, c.typed); break;
      case 1: outcome = CommitEndValue(block, 4, c.typed); break;
      // Fields 2 and 3 share CommitFaultLimit; the boolean chooses the maximum (field 3) over the
      // minimum.
      default: outcome = CommitFaultLimit(block, 4, c.field == 3, c.typed); break;
    }
    EXPECT_EQ(outcome.accepted, c.accepted) << c.typed;
    EXPECT_EQ(outcome.text, c.shown) << c.typed;
    if (!c.accepted) {
      // A refusal must leave every byte of the block as it was.
      EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0) << c.typed;
    }
  }
}

// Committing a start value keeps the end point by changing the span; committing an end value only
// sets the span, and codes are never touched. Start 0, span 10: typing 4 makes the span 6, so the
// end still reads 10.00; typing end 20 then gives span 16.
TEST(CalibrationFields, StartKeepsTheEndPointAndEndSetsTheSpan) {
  CalibrationBlock block{};
  ChannelCalibration channel{};
  channel.startCode = 0x0CCC;
  channel.codeSpan = 0x3333;
  channel.startValue = 0.0F;
  channel.valueSpan = 10.0F;
  block.channels[0] = channel;
  block.channels[1] = channel;

  CommitStartValue(block, 0, "4");
  EXPECT_EQ(ViewOfCalibration(block).channels[0].endValue, "10.00");
  CommitEndValue(block, 0, "20");
  const ChannelCalibration first = block.channels[0];
  EXPECT_EQ(first.startValue, 4.0F);
  EXPECT_EQ(first.valueSpan, 16.0F);
  EXPECT_EQ(first.startCode, 0x0CCC);
  EXPECT_EQ(first.codeSpan, 0x3333);
  // Channel 1 still starts at 0, so an end of -6 stores a negative span of -6.
  CommitEndValue(block, 1, "-6");
  EXPECT_EQ(ViewOfCalibration(block).channels[1].endValue, "-6.00");
  EXPECT_EQ(block.channels[1].valueSpan, -6.0F);
}

// Channel numbers are typed and shown one-based but stored zero-based, clamped into 1..6: "0"
// stores 0 and shows "1", "9" stores 5 and shows "6". Quartz takes "-1" as 4294967295, refuses
// text beyond the 32-bit range and empty text, and then keeps the stored 7.
TEST(CalibrationFields, ChannelNumberAndQuartz) {
  const struct {
    const char* channel;
    std::uint8_t calibChannel;
    const char* shown;
  } channels[] = {{"0", 0, "1"}, {"9", 5, "6"}, {"3", 2, "3"}};
  for (const auto& c : channels) {
    // 77 is outside 0..5, so a refusal that wrote anything would show.
    std::uint8_t calibChannel = 77;
    EXPECT_EQ(CommitChannelNumber(c.channel, calibChannel).text, c.shown) << c.channel;
    EXPECT_EQ(calibChannel, c.calibChannel) << c.channel;
    EXPECT_EQ(ChannelNumberText(c.calibChannel), c.shown);
  }
  std::uint8_t untouched = 77;
  EXPECT_FALSE(CommitChannelNumber("x", untouched).accepted);
  EXPECT_EQ(untouched, 77);

  const struct {
    const char* typed;
    bool accepted;
    std::uint32_t stored;
    const char* shown;
  } quartz[] = {
      {"-1", true, 4294967295U, "4294967295"}, {"22118400", true, 22118400U, "22118400"},
      {"4294967295", true, 4294967295U, "4294967295"}, {"99999999999", false, 7, ""},
      {"-99999999999", false, 7, ""}, {"", false, 7, ""},
  };
  for (const auto& c : quartz) {
    CalibrationBlock block{};
    block.quartzHz = 7;
    const FieldOutcome outcome = CommitQuartz(block, c.typed);
    EXPECT_EQ(outcome.accepted, c.accepted) << c.typed;
    EXPECT_EQ(std::uint32_t{block.quartzHz}, c.stored) << c.typed;
    if (c.accepted) {
      EXPECT_EQ(outcome.text, c.shown) << c.typed;
    }
  }
}

// The channel index is shown one-based (2 gives №3), and the two spaces before № belong to the
// expected text.
TEST(CalibrationFields, QuestionsNameTheChannelAndThePoint) {
  EXPECT_EQ(CalibrationQuestion(CalibrationPoint::Start, 2),
            "Выполнить калибровку канала  №3 (начальная точка, 4mA)?");
  EXPECT_EQ(CalibrationQuestion(CalibrationPoint::End, 5),
            "Выполнить калибровку канала  №6 (конечная точка, 20mA)?");
}

}  // namespace
}  // namespace kvn
