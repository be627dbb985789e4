/*
 * Converts between the calibration block and the text of the calibration page. ViewOfCalibration
 * formats each of the six channels. Each Commit function parses one typed field, copies the
 * channel out, changes it and stores it back whole, then returns the text to show or the range to
 * name. Start and end values are held as a start plus a span, so the value commits recompute the
 * span.
 */
#include "present/calibration_fields.h"

#include <algorithm>
#include <limits>

#include "present/format.h"
#include "present/number_text.h"

namespace kvn {

CalibrationView ViewOfCalibration(const CalibrationBlock& block) {
  CalibrationView view;
  for (int r = 0; r < kCalibrationChannels; ++r) {
    const ChannelCalibration channel = block.channels[r];
    ChannelView& shown = view.channels[r];
    shown.startValue = FormatFixed(channel.startValue, 2);
    // The sum is taken in double before formatting, so start 4.00 with span 16.00 shows 20.00.
    shown.endValue = FormatFixed(static_cast<double>(channel.startValue) + channel.valueSpan, 2);
    shown.startCode = Sprintf("0x%04X", unsigned{channel.startCode});
    // The sum is taken in unsigned, so startCode 0xFFF0 with codeSpan 0x20 shows 0x10010.
    shown.endCode = Sprintf("0x%04X", unsigned{channel.startCode} + channel.codeSpan);
    shown.faultMin = Sprintf("%04X", unsigned{channel.faultMin});
    shown.faultMax = Sprintf("%04X", unsigned{channel.faultMax});
  }
  view.quartz = std::to_string(std::uint32_t{block.quartzHz});
  return view;
}

std::string ChannelNumberText(std::uint8_t calibChannel) {
  // The byte is promoted to int before adding, so calibChannel 0 shows "1".
  return std::to_string(calibChannel + 1);
}

namespace {

std::optional<float> CalibrationValue(std::string_view text) {
  const auto value = StrictDecimalReal(text);
  if (!value) return std::nullopt;
  const double limit = kCalibrationValueLimit;
  // The clamp works in double against the float limit widened, so narrowing back gives exactly
  // that float; "12345" stores 9999.99F.
  return static_cast<float>(std::clamp(*value, -limit, limit));
}

std::string ValueRange() { return "от -9999.99 до 9999.99"; }

}  // namespace

FieldOutcome CommitStartValue(CalibrationBlock& block, int r, std::string_view text) {
  const auto start = CalibrationValue(text);
  if (!start) return Refused(ValueRange());
  ChannelCalibration channel = block.channels[r];
  // The old end is computed before startValue is overwritten, so the end stays put. Start 4 with
  // span 16 (end 20) and a new start of 5 gives span 15.
  const double end = static_cast<double>(channel.startValue) + channel.valueSpan;
  channel.startValue = *start;
  channel.valueSpan = static_cast<float>(end - *start);
  block.channels[r] = channel;
  return Accepted(FormatFixed(*start, 2));
}

FieldOutcome CommitEndValue(CalibrationBlock& block, int r, std::string_view text) {
  const auto end = CalibrationValue(text);
  if (!end) return Refused(ValueRange());
  ChannelCalibration channel = block.channels[r];
  // The span is taken from the current start in float: start 4 with a typed 25 gives span 21.
  channel.valueSpan = *end - channel.startValue;
  block.channels[r] = channel;
  return Accepted(FormatFixed(*end, 2));
}

FieldOutcome CommitFaultLimit(CalibrationBlock& block, int r, bool max, std::string_view text) {
  const auto typed = StrictHexWord(text);
  if (!typed) return Refused(Sprintf("от 0000 до %04X", unsigned{kFaultLimitMax}));
  // StrictHexWord already refuses more than four digits; here "FFFF" is stored and shown as FFC0.
  const std::uint16_t value = std::min(*typed, kFaultLimitMax);
  ChannelCalibration channel = block.channels[r];
  (max ? channel.faultMax : channel.faultMin) = value;
  block.channels[r] = channel;
  return Accepted(Sprintf("%04X", unsigned{value}));
}

FieldOutcome CommitQuartz(CalibrationBlock& block, std::string_view text) {
  // The limits cover both int32 and uint32 typings. The cast below wraps negatives, and the shown
  // text is the stored unsigned value.
  const IntegerLimits limits{std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::uint32_t>::max()};
  std::int64_t value = 0;
  const FieldOutcome taken = TakeDecimalWithin(text, limits, value);
  if (!taken.accepted) return taken;
  block.quartzHz = static_cast<std::uint32_t>(value);
  return Accepted(std::to_string(std::uint32_t{block.quartzHz}));
}

FieldOutcome CommitChannelNumber(std::string_view text, std::uint8_t& calibChannel) {
  std::int64_t number = 1;
  FieldOutcome taken = TakeDecimalClamped(text, kChannelNumberLimits, number);
  // Typed 9 is clamped to 6 and stored as 5; typed 0 is clamped to 1 and stored as 0; a negative
  // is refused because the minimum is not negative.
  if (taken.accepted) calibChannel = static_cast<std::uint8_t>(number - 1);
  return taken;
}

std::string CalibrationQuestion(CalibrationPoint point, std::uint8_t calibChannel) {
  const int number = calibChannel + 1;
  return point == CalibrationPoint::Start
             ? Sprintf("Выполнить калибровку канала  №%d (начальная точка, 4mA)?", number)
             : Sprintf("Выполнить калибровку канала  №%d (конечная точка, 20mA)?", number);
}

}  // namespace kvn
