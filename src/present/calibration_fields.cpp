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
    shown.endValue =
        FormatFixed(static_cast<double>(channel.startValue) + channel.valueSpan, 2);
    shown.startCode = Sprintf("0x%04X", unsigned{channel.startCode});
    shown.endCode = Sprintf("0x%04X", unsigned{channel.startCode} + channel.codeSpan);
    shown.faultMin = Sprintf("%04X", unsigned{channel.faultMin});
    shown.faultMax = Sprintf("%04X", unsigned{channel.faultMax});
  }
  view.quartz = std::to_string(std::uint32_t{block.quartzHz});
  return view;
}

std::string ChannelNumberText(std::uint8_t calibChannel) {
  return std::to_string(calibChannel + 1);
}

std::uint8_t CommitCalibration(CalibrationEdits& edits, CalibrationBlock& block) {
  for (int r = 0; r < kCalibrationChannels; ++r) {
    ChannelEdits& typed = edits.channels[r];
    ChannelCalibration channel = block.channels[r];
    CommittedReal start = CommitFloat(typed.startValue, kCalibrationValueLimit, 2);
    CommittedReal end = CommitFloat(typed.endValue, kCalibrationValueLimit, 2);
    channel.startValue = static_cast<float>(start.value);
    channel.valueSpan = static_cast<float>(end.value) - channel.startValue;
    CommittedInteger faultMin = CommitHexWord(typed.faultMin, kFaultLimitMax);
    CommittedInteger faultMax = CommitHexWord(typed.faultMax, kFaultLimitMax);
    channel.faultMin = static_cast<std::uint16_t>(faultMin.value);
    channel.faultMax = static_cast<std::uint16_t>(faultMax.value);
    block.channels[r] = channel;
    typed = {std::move(start.text), std::move(end.text), std::move(faultMin.text),
             std::move(faultMax.text)};
  }
  CommittedInteger number = CommitDecimal(edits.channelNumber, kChannelNumberLimits);
  edits.channelNumber = std::move(number.text);

  // Typed as a signed 32-bit number and kept as its 32 bits, so -1 stands for 4294967295;
  // beyond what 32 bits hold either way, the nearest end.
  const std::int64_t quartz =
      std::clamp<std::int64_t>(ParseDecimalInteger(edits.quartz),
                               std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::uint32_t>::max());
  block.quartzHz = static_cast<std::uint32_t>(quartz);
  edits.quartz = std::to_string(std::uint32_t{block.quartzHz});
  return static_cast<std::uint8_t>(number.value - 1);
}

std::string CalibrationQuestion(CalibrationPoint point, std::uint8_t calibChannel) {
  const int number = calibChannel + 1;
  return point == CalibrationPoint::Start
             ? Sprintf("Выполнить калибровку канала  №%d (начальная точка, 4mA)?", number)
             : Sprintf("Выполнить калибровку канала  №%d (конечная точка, 20mA)?", number);
}

}  // namespace kvn
