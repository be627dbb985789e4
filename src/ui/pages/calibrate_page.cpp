/*
 * Builds the calibration page from fixed dialog-unit positions and ties each edit to a commit into
 * the state's calibration copy, so what the user types goes into that copy and stays marked until
 * written. RefreshFromBlock shows the copy, keeps the user's text in changed fields and commits
 * those fields into the copy again. WriteCalibration copies the committed copy into calibrationTx
 * before it places the write. The channel-number edit is the tool's own field: its commit sets
 * only calibChannel, which AskToCalibrate reads; Calibrate sets calibPoint, then places the
 * channel calibration.
 */
#include "ui/pages/calibrate_page.h"

#include <QLabel>
#include <QLineEdit>
#include <string>

#include "link/commands.h"
#include "present/field_texts.h"
#include "present/page_titles.h"

namespace kvn {
namespace {

// Channels 1 to 3 stand in the left column, 4 to 6 in the right one, each with four rows.
constexpr int kRowTops[3][4] = {{45, 62, 79, 96}, {121, 139, 155, 172}, {195, 212, 229, 246}};
// X positions, in dialog units, of one column's number, row label, edit, code label and unit
// label. The headers sit a few units left of the edit and code positions.
struct Column {
  int number;
  int label;
  int edit;
  int code;
  int unit;
};
// The left and right columns. BuildChannel takes kColumns[r / 3] and kRowTops[r % 3], so channel
// index 4 (shown as 5) lands in the right column on tops 121 to 172. This holds only for indices
// below 6.
constexpr Column kColumns[2] = {{22, 38, 107, 157, 192}, {233, 249, 323, 374, 408}};
constexpr const char* kRowLabels[4] = {
    "Начальная точка:", "Конечная точка:", "MIN (неисправн.):", "MAX (неисправн.):"};

// Object names of a channel's controls: ("startValueEdit", 5) gives "startValueEdit5".
std::string Numbered(const char* name, int number) { return name + std::to_string(number); }
QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CCalibratePage::CCalibratePage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                               QWidget* parent)
    : CParameterPage(state, messages, units, "calibratePage", parent) {
  // AddGroup lowers the frame, so it stays behind the headers and edits placed over it.
  AddGroup(kCalibrationGroup, {7, 7, 432, 258});
  for (const Column& column : kColumns) {
    AddLabel("№", {column.number, 30, 10, 8});
    AddLabel("4 - 20 mA", {column.label, 30, 60, 8});
    AddLabel(kPhysicalValueHead, {column.edit - 6, 30, 54, 8}, Qt::AlignHCenter);
    AddLabel(kAdcCodeHead, {column.code - 4, 30, 40, 8}, Qt::AlignHCenter);
  }
  // With a width of one unit, AddLine draws this as the vertical divider between the two columns.
  AddLine({228, 20, 1, 240});
  for (int r = 0; r < kCalibrationChannels; ++r) BuildChannel(r);

  AddLabel("Калибровка канала №:", {100, 274, 82, 8});
  channelNumber_ = AddEdit("channelEdit", {184, 272, 32, 12});
  // Write code 0 marks the tool's own field. An accepted commit becomes its controller value at
  // once, and it never counts as an unwritten change. The channel is stored only when the commit
  // accepts the text.
  TrackEdit(channelNumber_, "Калибровка канала №", 0, [this](const std::string& text) {
    std::uint8_t channel = 0;
    FieldOutcome taken = CommitChannelNumber(text, channel);
    if (taken.accepted) this->state().calibChannel = channel;
    return taken;
  });
  AddButton("calibrateStartButton", "Нач. точка", {224, 271, 58, 14},
            [this] { AskToCalibrate(CalibrationPoint::Start); });
  AddButton("calibrateEndButton", "Кон. точка", {289, 271, 58, 14},
            [this] { AskToCalibrate(CalibrationPoint::End); });
  AddGroup(kQuartzGroup, {7, 296, 432, 31});
  quartz_ = AddEdit("quartzEdit", {178, 308, 70, 12});
  // Committed into the calibration copy under the same write code as the channel fields, so a
  // refused quartz value also stops WriteCalibration.
  TrackEdit(quartz_, kQuartzLabel, CMD_WriteCalibrate, [this](const std::string& text) {
    return CommitQuartz(this->state().calibrationCopy, text);
  });
  AddLabel(kHertzUnit, {252, 310, 16, 8});

  // A null text puts a separator into the menu.
  SetContextMenu({
      {"Прочитать калибровочные константы", [this] { ReadCalibration(); }},
      {"Записать калибровочные константы", [this] { WriteCalibration(); }},
      {nullptr, {}},
      {"Калибровать начальную точку", [this] { AskToCalibrate(CalibrationPoint::Start); }},
      {"Калабровать конечную точку", [this] { AskToCalibrate(CalibrationPoint::End); }},
  });

  // The codes keep "0x0000" until the controller's block has been read; the edits start from
  // the parameter file loaded at start-up.
  RefreshFromBlock();
  // The block refresh does not show the channel number; this shows calibChannel as the state holds
  // it.
  ShowControllerText(channelNumber_, ChannelNumberText(state.calibChannel));
  // Until this call controlsReady() is false, so the refresh above left the code labels at
  // "0x0000".
  MarkControlsReady();
}

void CCalibratePage::BuildChannel(int r) {
  const Column& column = kColumns[r / 3];
  const int* rows = kRowTops[r % 3];
  const int n = r + 1;
  AddLabel(std::to_string(n).c_str(), {column.number, rows[0] + 2, 10, 8});
  for (int row = 0; row < 4; ++row) AddLabel(kRowLabels[row], {column.label, rows[row] + 2, 68, 8});

  ChannelControls& controls = channels_[r];
  controls.startValue = AddEdit(Numbered("startValueEdit", n).c_str(),
                                {column.edit, rows[0], 41, 12}, EditStyle::Centred);
  controls.endValue = AddEdit(Numbered("endValueEdit", n).c_str(), {column.edit, rows[1], 41, 12},
                              EditStyle::Centred);
  controls.faultMin = AddEdit(Numbered("faultMinEdit", n).c_str(), {column.edit, rows[2], 41, 12},
                              EditStyle::Centred);
  controls.faultMax = AddEdit(Numbered("faultMaxEdit", n).c_str(), {column.edit, rows[3], 41, 12},
                              EditStyle::Centred);
  controls.startCode = AddLabel("0x0000", {column.code, rows[0] + 2, 28, 12});
  controls.startCode->setObjectName(QString::fromStdString(Numbered("startCodeLabel", n)));
  controls.endCode = AddLabel("0x0000", {column.code, rows[1] + 2, 28, 12});
  controls.endCode->setObjectName(QString::fromStdString(Numbered("endCodeLabel", n)));
  // Each field of channel r gets its name plus the shown number n as its label and commits into
  // the copy at index r. The generic lambda takes each commit function as it is.
  const auto track = [this, r, n](QLineEdit* edit, const char* what, auto commit) {
    TrackEdit(edit, (what + std::to_string(n)).c_str(), CMD_WriteCalibrate,
              [this, r, commit](const std::string& text) {
                return commit(state().calibrationCopy, r, text);
              });
  };
  track(controls.startValue, kStartValueLabel, CommitStartValue);
  track(controls.endValue, kEndValueLabel, CommitEndValue);
  // Both limits use the same commit; the bool picks max (true) or min (false).
  track(controls.faultMin, kFaultMinLabel,
        [](CalibrationBlock& block, int channel, std::string_view text) {
          return CommitFaultLimit(block, channel, false, text);
        });
  track(controls.faultMax, kFaultMaxLabel,
        [](CalibrationBlock& block, int channel, std::string_view text) {
          return CommitFaultLimit(block, channel, true, text);
        });
  AddLabel("4 mA", {column.unit, rows[0] + 2, 24, 8});
  AddLabel("20 mA", {column.unit, rows[1] + 2, 24, 8});
  AddLabel("HEX", {column.code, rows[2] + 2, 28, 8});
  AddLabel("HEX", {column.code, rows[3] + 2, 28, 8});
}

void CCalibratePage::RefreshFromBlock() {
  // One view of the whole copy gives the text of every field of every channel.
  const CalibrationView view = ViewOfCalibration(state().calibrationCopy);
  for (int r = 0; r < kCalibrationChannels; ++r) {
    const ChannelView& shown = view.channels[r];
    ChannelControls& controls = channels_[r];
    if (controlsReady()) {
      controls.startCode->setText(Text(shown.startCode));
      controls.endCode->setText(Text(shown.endCode));
    }
    // ShowControllerText keeps the user's text in a changed field and only records the new value
    // as the controller's.
    ShowControllerText(controls.startValue, shown.startValue);
    ShowControllerText(controls.endValue, shown.endValue);
    ShowControllerText(controls.faultMin, shown.faultMin);
    ShowControllerText(controls.faultMax, shown.faultMax);
  }
  ShowControllerText(quartz_, view.quartz);
  // The copy now holds the controller's values again, so changed edits are committed into it once
  // more and the user's changes survive the refresh.
  KeepChangedFields();
}

void CCalibratePage::ReadCalibration() {
  // Asks only when a field under the calibration write is changed and not yet written. On Cancel
  // nothing is placed.
  if (ConfirmRead(CMD_WriteCalibrate)) PlaceCommand(CMD_ReadCalibrate);
}

void CCalibratePage::AskToCalibrate(CalibrationPoint point) {
  if (messages().askOkCancel(CalibrationQuestion(point, state().calibChannel))) Calibrate(point);
}

void CCalibratePage::Calibrate(CalibrationPoint point) {
  // Stored before the command is placed; calibChannel is already set by the channel edit's commit.
  state().calibPoint = static_cast<std::uint8_t>(point);
  PlaceCommand(CMD_ChannelCalibrate);
}

void CCalibratePage::WriteCalibration() {
  // Commits changed edits first. If a field is refused, its message is shown and nothing is
  // placed.
  if (!CommitForWrite(CMD_WriteCalibrate)) return;
  // The committed window copy goes into calibrationTx before the write is placed.
  state().CopyBlock(state().calibrationCopy, state().calibrationTx);
  PlaceCommand(CMD_WriteCalibrate);
}

}  // namespace kvn
