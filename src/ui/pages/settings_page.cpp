/*
 * Builds the settings page from fixed rectangles and ties each control to the shared LinkState.
 * The output-state buttons, check boxes and block edits write straight into settingsCopy. The DAC
 * value, new address, poll interval and serial number parts write into their own state fields.
 * Tracked controls are registered with a write command, so CommitForWrite can refuse that command
 * while one of its fields is refused. The refresh methods copy state back into the controls and
 * then call KeepChangedFields. Menu items and buttons end in PlaceCommand, and each one first sets
 * the state values the command carries.
 */
#include "ui/pages/settings_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <mutex>
#include <string>

#include "link/commands.h"
#include "present/field_texts.h"
#include "present/page_titles.h"
#include "ui/pages/page_controls.h"

namespace kvn {
namespace {

// Columns of the output buttons of outputs 1 to 6, and of the software outputs 7 and 8.
constexpr int kOutputColumns[kSettingsOutputs] = {27, 60, 93, 126, 159, 192};
// Outputs 7 and 8 sit in their own software group, to the right of the six hardware columns.
constexpr int kSoftwareColumns[2] = {243, 285};
// Rows of outputs 1 to 6 in the monitoring group.
constexpr int kMonitorRows[kSettingsOutputs] = {36, 54, 72, 90, 108, 126};

// Object names and labels are one-based: output index 2 with "startButton" gives "startButton3".
std::string Numbered(const char* name, int number) { return name + std::to_string(number); }

QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

CSettingsPage::CSettingsPage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                             QWidget* parent)
    : CParameterPage(state, messages, units, "settingsPage", parent) {
  // Each builder sets its control pointers before MarkControlsReady lets the refresh methods touch
  // them.
  BuildOutputStates();
  BuildMonitoring();
  BuildOutputControl();
  BuildDacControl();
  BuildDriveControl();
  BuildAddress();
  SetContextMenu({
      {"Прочитать параметры управления", [this] { ReadSettings(); }},
      {"Записать параметры управления", [this] { WriteSettings(); }},
      {nullptr, {}},
      {"Записать новый адрес", [this] { WriteAddress(); }},
      {nullptr, {}},
      {"Прочитать серийный номер", [this] { PlaceCommand(CMD_ReadVersion); }},
      {"Записать серийный номер", [this] { WriteSerialNumber(); }},
      {nullptr, {}},
      {"Задать состояние выходов", [this] { PlaceCommand(CMD_SetDOuts); }},
  });

  // The page starts from what the parameter file loaded at start-up holds, so that a commit
  // before the first read keeps the file's values instead of blank fields.
  MarkControlsReady();
  RefreshFromFile();
  // The serial number fields stay empty until the controller's version has been read.
  ShowControllerText(dacs_[0], std::to_string(state.dac1Value.load()));
  ShowControllerText(dacs_[1], std::to_string(state.dac2Value.load()));
}

// --- template 106 ---

void CSettingsPage::BuildOutputStates() {
  // Rectangles are {x, y, width, height}; the two inner groups split the outer one into the start
  // row and the link-loss row.
  AddGroup(kOutputStatesGroup, {7, 7, 221, 152});
  AddGroup(kAtStartGroup, {16, 17, 203, 44});
  AddGroup(kOnLinkLossGroup, {16, 65, 203, 44});
  for (int k = 0; k < kSettingsOutputs; ++k) {
    const int x = kOutputColumns[k];
    AddLabel(std::to_string(k + 1).c_str(), {x, 29, 18, 8}, Qt::AlignHCenter);
    // Start buttons are given 2 here and loss buttons 3, matching their handlers: a start output
    // is a single bit, and a loss output is a defined mask plus a value.
    startOutputs_[k] = AddStateButton(Numbered("startButton", k + 1).c_str(), 2, {x, 41, 18, 12},
                                      [this, k] { OnStartOutput(k); });
    // The same handler serves the click and the tracker; the tracker reads the state as
    // StateButtonText and commits under CMD_WriteSettings.
    TrackButton(startOutputs_[k], Numbered(kStartOutputLabel, k + 1), [this, k] { OnStartOutput(k); });
    AddLabel(std::to_string(k + 1).c_str(), {x, 77, 18, 8}, Qt::AlignHCenter);
    lossOutputs_[k] = AddStateButton(Numbered("lossButton", k + 1).c_str(), 3, {x, 89, 18, 12},
                                     [this, k] { OnLossOutput(k); });
    TrackButton(lossOutputs_[k], Numbered(kLossOutputLabel, k + 1),
                [this, k] { OnLossOutput(k); });
  }
  lossCheck_ = AddCheckBox("lossCheck", " Проверять отсутствие связи", {16, 116, 120, 12},
                           [this] { OnLossCheck(); });
  TrackBox(lossCheck_, kLossCheckLabel, [this] { OnLossCheck(); });
  AddLabel("Время отсутствия связи:", {16, 136, 88, 8});
  lossTime_ = AddEdit("lossTimeEdit", {106, 134, 31, 12}, EditStyle::Centred);
  // CommitLossTime parses the text into settingsCopy, and its outcome decides whether a settings
  // write may go out.
  TrackEdit(lossTime_, kLossTimeLabel, CMD_WriteSettings,
            [this](const std::string& text) { return CommitLossTime(state().settingsCopy, text); });
  AddLabel(kSecondsUnit, {141, 136, 20, 8});
}

void CSettingsPage::BuildMonitoring() {
  AddGroup(kOutputMonitoringGroup, {237, 7, 199, 150});
  AddLabel(kShortCheckHead, {270, 22, 46, 8}, Qt::AlignHCenter);
  AddLabel(kOpenCheckHead, {330, 22, 40, 8}, Qt::AlignHCenter);
  AddLabel(kNormHead, {382, 22, 40, 8}, Qt::AlignHCenter);
  AddLine({264, 32, 1, 110});
  for (int k = 0; k < kSettingsOutputs; ++k) {
    const int y = kMonitorRows[k];
    AddLabel(std::to_string(k + 1).c_str(), {248, y + 2, 10, 8}, Qt::AlignHCenter);
    // These lambdas are shared by the click and the tracker, so both write the check into
    // settingsCopy the same way.
    const auto onShort = [this, k] {
      SetShortCheck(state().settingsCopy, k, shortChecks_[k]->isChecked());
    };
    const auto onOpen = [this, k] {
      SetOpenCheck(state().settingsCopy, k, openChecks_[k]->isChecked());
    };
    shortChecks_[k] = AddCheckBox(Numbered("shortCheck", k + 1).c_str(), "", {286, y, 14, 12}, onShort);
    TrackBox(shortChecks_[k], Numbered(kShortCheckLabel, k + 1), onShort);
    openChecks_[k] = AddCheckBox(Numbered("openCheck", k + 1).c_str(), "", {343, y, 14, 12}, onOpen);
    TrackBox(openChecks_[k], Numbered(kOpenCheckLabel, k + 1), onOpen);
    norms_[k] = AddPassiveEdit(Numbered("normEdit", k + 1).c_str(), {382, y, 40, 12});
    // CommitNorm stores the norm of output k in settingsCopy; a refused text holds back
    // CMD_WriteSettings.
    TrackEdit(norms_[k], Numbered(kNormLabel, k + 1).c_str(), CMD_WriteSettings,
              [this, k](const std::string& text) { return CommitNorm(state().settingsCopy, k, text); });
  }
}

void CSettingsPage::BuildOutputControl() {
  AddGroup("Управление выходами:", {7, 164, 391, 70});
  AddGroup("Аппаратные", {16, 174, 203, 54});
  AddGroup("Программные", {227, 174, 93, 54});
  for (int k = 0; k < kControlOutputs; ++k) {
    // Indices below kSettingsOutputs use the hardware columns, and the rest index kSoftwareColumns
    // from zero, so kControlOutputs may be at most kSettingsOutputs + 2.
    const bool hardware = k < kSettingsOutputs;
    const int x = hardware ? kOutputColumns[k] : kSoftwareColumns[k - kSettingsOutputs];
    AddLabel(std::to_string(k + 1).c_str(), {x, 186, 18, 8}, Qt::AlignHCenter);
    outputControl_[k] = AddStateButton(Numbered("outputButton", k + 1).c_str(), 3, {x, 198, 18, 12},
                                       [this, k] { OnOutputControl(k); });
    // These buttons start undefined and are not tracked, so no refresh ever changes them.
    outputControl_[k]->setState(kUndefinedState);
  }
  AddLabel("Насос №1", {232, 214, 40, 8}, Qt::AlignHCenter);
  AddLabel("Насос №2", {274, 214, 40, 8}, Qt::AlignHCenter);
  AddButton("setOutputsButton", "Установить", {334, 178, 53, 13},
            [this] { PlaceCommand(CMD_SetDOuts); });
}

void CSettingsPage::BuildDacControl() {
  AddGroup(kDacGroup, {7, 238, 289, 68});
  AddGroup(kAtStartGroup, {94, 247, 62, 51});
  AddGroup("Текущее:", {162, 247, 124, 51});
  for (int dac = 0; dac < 2; ++dac) {
    // Rows 259 and 278 put DAC 1 above DAC 2.
    const int y = dac == 0 ? 259 : 278;
    AddLabel(kDacValueLabels[dac], {16, y + 2, 76, 8});
    dacStarts_[dac] = AddEdit(Numbered("dacStartEdit", dac + 1).c_str(), {106, y, 40, 12});
    TrackEdit(dacStarts_[dac], Numbered(kDacStartLabel, dac + 1).c_str(),
              CMD_WriteSettings, [this, dac](const std::string& text) {
                return CommitDacStart(state().settingsCopy, dac, text);
              });
    dacs_[dac] = AddEdit(Numbered("dacEdit", dac + 1).c_str(), {172, y, 40, 12});
    // The 0 ties this field to no write command. An accepted text is clamped to kDacLimits and
    // stored as a byte in dac1Value or dac2Value, ready for SetDac.
    TrackEdit(dacs_[dac], Numbered("Текущее: значение ЦАП №", dac + 1).c_str(), 0,
              [this, dac](const std::string& text) {
                std::int64_t value = 0;
                FieldOutcome taken = CommitClamped(text, kDacLimits, value);
                if (taken.accepted) (dac == 0 ? state().dac1Value : state().dac2Value) = static_cast<std::uint8_t>(value);
                return taken;
              });
    AddButton(Numbered("setDacButton", dac + 1).c_str(), "Установить", {223, y, 53, 13},
              [this, dac] { SetDac(dac + 1); });
  }
}

void CSettingsPage::BuildDriveControl() {
  AddGroup("Управление ПЧ", {305, 238, 93, 54});
  AddButton("driveOnButton", "Включить ПЧ", {322, 251, 61, 13}, [this] { SetDrivePower(true); });
  AddButton("driveOffButton", "Отключить ПЧ", {322, 270, 61, 13}, [this] { SetDrivePower(false); });
}

void CSettingsPage::BuildAddress() {
  AddGroup(kAddressGroup, {7, 311, 289, 82});
  AddLabel("Текущий адрес:", {16, 326, 62, 8});
  currentAddress_ = AddEdit("currentAddressEdit", {81, 324, 30, 12}, EditStyle::ReadOnly);
  AddLabel("Новый адрес:", {16, 344, 62, 8});
  newAddress_ = AddEdit("newAddressEdit", {81, 342, 30, 12});
  // The text is parsed in the radix chosen by the radio buttons. Only an accepted value replaces
  // newAddress, so a refused text leaves the last good address in place.
  TrackEdit(newAddress_, "Новый адрес", CMD_WriteAddress, [this](const std::string& text) {
    std::uint8_t address = 0;
    FieldOutcome taken = CommitNewAddressField(text, hexMode_, address);
    if (taken.accepted) state().newAddress = address;
    return taken;
  });
  hexRadio_ = AddRadioButton("hexRadio", "Hex", {27, 360, 33, 10}, [this] { OnRadix(true); });
  decimalRadio_ =
      AddRadioButton("decimalRadio", "Decimal", {65, 360, 41, 10}, [this] { OnRadix(false); });
  // This matches the initial hexMode_ of true; if it runs OnRadix(true), nothing changes, because
  // the radix stays the same.
  hexRadio_->setChecked(true);
  AddLabel("Интервал опроса:", {16, 377, 68, 8});
  poll_ = AddEdit("pollEdit", {87, 375, 30, 12}, EditStyle::DigitsOnly);
  // The poll interval belongs to the tool, not to a controller block, so it has no write command
  // and takes effect through SetPollInterval.
  TrackEdit(poll_, kPollIntervalLabel, 0, [this](const std::string& text) {
    std::int64_t ticks = 0;
    FieldOutcome taken = CommitClamped(text, kPollIntervalLimits, ticks);
    if (taken.accepted) state().SetPollInterval(static_cast<int>(ticks));
    return taken;
  });
  AddLabel(kPollIntervalUnit, {121, 377, 36, 8});
  AddLabel(kSerialNumberLabel, {140, 344, 44, 8});
  AddLabel("Год", {186, 331, 30, 8}, Qt::AlignHCenter);
  AddLabel("Месяц", {219, 331, 30, 8}, Qt::AlignHCenter);
  AddLabel("Номер", {251, 331, 30, 8}, Qt::AlignHCenter);
  snYear_ = AddEdit("snYearEdit", {186, 342, 30, 12}, EditStyle::DigitsOnly);
  snMonth_ = AddEdit("snMonthEdit", {219, 342, 30, 12}, EditStyle::DigitsOnly);
  snNumber_ = AddEdit("snNumberEdit", {251, 342, 30, 12}, EditStyle::DigitsOnly);
  // Each part writes its own member of versionData through a member pointer; Part is that member's
  // type, so the clamped value is cast to its width.
  TrackSerialPart(snYear_, "Серийный №: год", kSnYearLimits, &VersionBlock::snYear);
  TrackSerialPart(snMonth_, "Серийный №: месяц", kSnMonthLimits, &VersionBlock::snMonth);
  TrackSerialPart(snNumber_, "Серийный №: номер", kSnNumberLimits, &VersionBlock::snNumber);
}

// --- fields ---

void CSettingsPage::TrackButton(CStateButton* button, const std::string& label,
                                const std::function<void()>& apply) {
  // The getter turns the button's state into text so the tracker has a value to compare and
  // commit.
  TrackControl(button, label.c_str(), CMD_WriteSettings,
               [button] { return std::string(StateButtonText(button->state())); }, apply);
}

void CSettingsPage::TrackBox(QCheckBox* box, const std::string& label,
                             const std::function<void()>& apply) {
  // A check box reports "1" or "0".
  TrackControl(box, label.c_str(), CMD_WriteSettings,
               [box] { return std::string(box->isChecked() ? "1" : "0"); }, apply);
}

template <typename Part>
void CSettingsPage::TrackSerialPart(QLineEdit* edit, const char* label, IntegerLimits limits,
                                    Part VersionBlock::*part) {
  TrackEdit(edit, label, CMD_WriteSN, [this, limits, part](const std::string& text) {
    std::int64_t value = 0;
    FieldOutcome taken = CommitClamped(text, limits, value);
    if (taken.accepted) {
      // The engine stores a version read into the same record.
      std::lock_guard lock(state().linkLock);
      // Only an accepted value reaches versionData, so a refused text leaves the stored part
      // unchanged.
      state().versionData.*part = static_cast<Part>(value);
    }
    return taken;
  });
}

void CSettingsPage::RefreshFromBlock() {
  // Returns early while the constructor is still building controls.
  if (!controlsReady()) return;
  // Every control is filled from one view of settingsCopy, so the fields show a single block.
  const SettingsView view = ViewOfSettings(state().settingsCopy);
  for (int k = 0; k < kSettingsOutputs; ++k) {
    ShowControllerState(startOutputs_[k], view.startStates[k]);
    ShowControllerState(lossOutputs_[k], view.lossStates[k]);
    ShowControllerCheck(shortChecks_[k], view.shortChecks[k]);
    ShowControllerCheck(openChecks_[k], view.openChecks[k]);
    ShowControllerText(norms_[k], view.norms[k]);
  }
  ShowControllerCheck(lossCheck_, view.lossCheck);
  ShowControllerText(lossTime_, view.lossTime);
  for (int dac = 0; dac < 2; ++dac) ShowControllerText(dacStarts_[dac], view.dacStarts[dac]);
  KeepChangedFields();
}

void CSettingsPage::RefreshFromFile() {
  RefreshFromBlock();
  RefreshAddress();
  ShowPollInterval();
}

void CSettingsPage::RefreshSerialNumber() {
  VersionBlock version;
  // Copied with CopyBlock rather than read in place, because the engine also writes versionData.
  state().CopyBlock(state().versionData, version);
  // Kept so that WriteSerialNumber can name the number the controller last reported.
  readSerial_ = version;
  ShowControllerText(snYear_, std::to_string(version.snYear));
  ShowControllerText(snMonth_, std::to_string(version.snMonth));
  ShowControllerText(snNumber_, std::to_string(std::uint16_t{version.snNumber}));
  KeepChangedFields();
}

void CSettingsPage::RefreshAddress() {
  const std::string current = AddressText(state().deviceAddress, hexMode_);
  // CommitNewAddress brings the current address into the writable range; its text and value feed
  // the new address field.
  const CommittedInteger writable = CommitNewAddress(current, hexMode_);
  currentAddress_->setText(Text(current));
  ShowControllerText(newAddress_, writable.text);
  // A new address the user has changed keeps its value; only an untouched field follows the
  // device.
  if (!IsChanged(newAddress_)) state().newAddress = static_cast<std::uint8_t>(writable.value);
}

void CSettingsPage::WriteAddress() {
  // There are three gates in order: the field must commit, the address must be writable, and the
  // user must confirm.
  if (!CommitForWrite(CMD_WriteAddress)) return;
  if (!AddressWritable(state().newAddress)) return;
  if (!messages().askOkCancel(NewAddressQuestion(state().deviceAddress, state().newAddress))) return;
  PlaceCommand(CMD_WriteAddress);
}

void CSettingsPage::WriteSerialNumber() {
  if (!CommitForWrite(CMD_WriteSN)) return;
  VersionBlock typed;
  // The typed parts already sit in versionData from their commits; a copy is taken for the
  // question.
  state().CopyBlock(state().versionData, typed);
  // Before the first version read there is no controller number, so the question gets nullptr.
  const VersionBlock* read = readSerial_ ? &*readSerial_ : nullptr;
  if (!messages().askOkCancel(SerialNumberQuestion(read, typed))) return;
  PlaceCommand(CMD_WriteSN);
}

void CSettingsPage::ReadSettings() {
  // The read asks about the write command's tracked fields, since the read would replace them.
  if (ConfirmRead(CMD_WriteSettings)) PlaceCommand(CMD_ReadSettings);
}

void CSettingsPage::ShowPollInterval() {
  ShowControllerText(poll_, std::to_string(state().pollInterval.load()));
}

// --- buttons ---

void CSettingsPage::OnOutputControl(int k) {
  // Only marks the output; button 1000 or the menu sends the marks.
  const DefinedOutputs outputs = WithOutputState(
      {state().dOutMask.load(), state().dOutValues.load()}, k, outputControl_[k]->state());
  // Mask and values come from one snapshot through WithOutputState and are stored one after the
  // other.
  state().dOutMask = outputs.defined;
  state().dOutValues = outputs.values;
}

void CSettingsPage::OnStartOutput(int k) {
  SettingsBlock& block = state().settingsCopy;
  // State 1 sets bit k of startOutputs, and any other state clears it.
  block.startOutputs = WithBit(block.startOutputs, k, startOutputs_[k]->state() == 1);
}

void CSettingsPage::OnLossOutput(int k) {
  SettingsBlock& block = state().settingsCopy;
  const DefinedOutputs loss =
      WithOutputState({block.lossDefined, block.lossValues}, k, lossOutputs_[k]->state());
  block.lossDefined = loss.defined;
  block.lossValues = loss.values;
}

void CSettingsPage::OnRadix(bool hex) {
  // The two address texts are rewritten only on a real change of radix.
  if (hex != hexMode_) {
    currentAddress_->setText(Text(AddressInRadix(Text(currentAddress_), hex)));
    newAddress_->setText(Text(AddressInRadix(Text(newAddress_), hex)));
  }
  hexMode_ = hex;
}

void CSettingsPage::OnLossCheck() {
  state().settingsCopy.lossCheck = lossCheck_->isChecked() ? 1 : 0;
}

void CSettingsPage::WriteSettings() {
  if (!CommitForWrite(CMD_WriteSettings)) return;
  // settingsCopy goes into settingsTx only after every block field has committed, so the command
  // sends what the fields show.
  state().CopyBlock(state().settingsCopy, state().settingsTx);
  PlaceCommand(CMD_WriteSettings);
}

void CSettingsPage::SetDac(int dac) {
  // Both values go out; only the selected DAC takes its value.
  state().dacSelect = static_cast<std::uint8_t>(dac);
  PlaceCommand(CMD_SetDAC);
}

void CSettingsPage::SetDrivePower(bool on) {
  // The command takes its on or off value from vfdPower, so that value is set first.
  state().vfdPower = on ? 1 : 0;
  PlaceCommand(CMD_VFD_Power);
}

}  // namespace kvn
