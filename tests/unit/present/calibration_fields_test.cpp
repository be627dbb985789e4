#include "present/calibration_fields.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

CalibrationEdits TypicalEdits() {
  CalibrationEdits edits;
  for (ChannelEdits& channel : edits.channels) channel = {"0.00", "10.00", "0800", "4400"};
  edits.channelNumber = "1";
  edits.quartz = "22118400";
  return edits;
}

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
  block.quartzHz = 4294967295U;

  const CalibrationView view = ViewOfCalibration(block);
  const ChannelView& shown = view.channels[2];
  EXPECT_EQ(shown.startValue, "4.00");
  EXPECT_EQ(shown.endValue, "20.00");
  EXPECT_EQ(shown.startCode, "0xFFF0");
  EXPECT_EQ(shown.endCode, "0x10010");  // the sum is not reduced to 16 bits
  EXPECT_EQ(shown.faultMin, "0800");
  EXPECT_EQ(shown.faultMax, "FFC0");
  EXPECT_EQ(view.channels[0].endCode, "0x0000");
  EXPECT_EQ(view.quartz, "4294967295");
}

TEST(CalibrationFields, CommitLimitsEveryFieldAndShowsItBack) {
  const struct {
    std::string ChannelEdits::*field;
    const char* typed;
    const char* shown;
  } cases[] = {
      {&ChannelEdits::startValue, "12345", "9999.99"},
      {&ChannelEdits::startValue, "-20000", "-9999.99"},
      {&ChannelEdits::startValue, "abc", "0.00"},
      {&ChannelEdits::startValue, "1,5", "1.50"},
      {&ChannelEdits::endValue, "1e300", "9999.99"},
      {&ChannelEdits::faultMin, "FFFF", "FFC0"},
      {&ChannelEdits::faultMin, "12G4", "0012"},
      {&ChannelEdits::faultMax, "ffc1", "FFC0"},
      {&ChannelEdits::faultMax, "ffbf", "FFBF"},
  };
  for (const auto& c : cases) {
    CalibrationEdits edits = TypicalEdits();
    edits.channels[4].*c.field = c.typed;
    CalibrationBlock block{};
    CommitCalibration(edits, block);
    EXPECT_EQ(edits.channels[4].*c.field, c.shown) << c.typed;
  }
}

TEST(CalibrationFields, CommitStoresStartAndSpanAndKeepsTheCodes) {
  CalibrationEdits edits = TypicalEdits();
  edits.channels[0] = {"4", "20", "FFFF", "12G4"};
  edits.channels[1] = {"20", "4", "0", "0"};
  CalibrationBlock block{};
  block.channels[0].startCode = 0x0CCC;
  block.channels[0].codeSpan = 0x3333;

  CommitCalibration(edits, block);
  const ChannelCalibration first = block.channels[0];
  EXPECT_EQ(first.startValue, 4.0F);
  EXPECT_EQ(first.valueSpan, 16.0F);
  EXPECT_EQ(first.faultMin, 0xFFC0);
  EXPECT_EQ(first.faultMax, 0x0012);
  EXPECT_EQ(first.startCode, 0x0CCC);
  EXPECT_EQ(first.codeSpan, 0x3333);
  const ChannelCalibration second = block.channels[1];
  EXPECT_EQ(second.valueSpan, -16.0F);
  // A refresh shows the end value again.
  EXPECT_EQ(ViewOfCalibration(block).channels[1].endValue, "4.00");
}

TEST(CalibrationFields, ChannelNumberAndQuartz) {
  const struct {
    const char* channel;
    std::uint8_t calibChannel;
    const char* shown;
  } channels[] = {{"0", 0, "1"}, {"9", 5, "6"}, {"3", 2, "3"}, {"x", 0, "1"}};
  for (const auto& c : channels) {
    CalibrationEdits edits = TypicalEdits();
    edits.channelNumber = c.channel;
    CalibrationBlock block{};
    EXPECT_EQ(CommitCalibration(edits, block), c.calibChannel) << c.channel;
    EXPECT_EQ(edits.channelNumber, c.shown) << c.channel;
    EXPECT_EQ(ChannelNumberText(c.calibChannel), c.shown);
  }

  const struct {
    const char* typed;
    std::uint32_t stored;
    const char* shown;
  } quartz[] = {
      {"-1", 4294967295U, "4294967295"},
      {"22118400", 22118400U, "22118400"},
      {"4294967295", 4294967295U, "4294967295"},
      {"99999999999", 4294967295U, "4294967295"},
      {"-99999999999", 2147483648U, "2147483648"},
      {"", 0, "0"},
  };
  for (const auto& c : quartz) {
    CalibrationEdits edits = TypicalEdits();
    edits.quartz = c.typed;
    CalibrationBlock block{};
    CommitCalibration(edits, block);
    EXPECT_EQ(std::uint32_t{block.quartzHz}, c.stored) << c.typed;
    EXPECT_EQ(edits.quartz, c.shown) << c.typed;
  }
}

TEST(CalibrationFields, QuestionsNameTheChannelAndThePoint) {
  EXPECT_EQ(CalibrationQuestion(CalibrationPoint::Start, 2),
            "Выполнить калибровку канала  №3 (начальная точка, 4mA)?");
  EXPECT_EQ(CalibrationQuestion(CalibrationPoint::End, 5),
            "Выполнить калибровку канала  №6 (конечная точка, 20mA)?");
}

}  // namespace
}  // namespace kvn
