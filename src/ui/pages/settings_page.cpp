#include "ui/pages/settings_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <mutex>
#include <string>

#include "link/commands.h"
#include "ui/pages/page_controls.h"

namespace kvn {
namespace {

// Columns of the output buttons of outputs 1 to 6, and of the software outputs 7 and 8.
constexpr int kOutputColumns[kSettingsOutputs] = {27, 60, 93, 126, 159, 192};
constexpr int kSoftwareColumns[2] = {243, 285};
// Rows of outputs 1 to 6 in the monitoring group.
constexpr int kMonitorRows[kSettingsOutputs] = {36, 54, 72, 90, 108, 126};

std::string Numbered(const char* name, int number) { return name + std::to_string(number); }

QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

CSettingsPage::CSettingsPage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                             QWidget* parent)
    : CParameterPage(state, messages, units, "settingsPage", parent) {
  BuildOutputStates();
  BuildMonitoring();
  BuildOutputControl();
  BuildDacControl();
  BuildDriveControl();
  BuildAddress();
  SetContextMenu({
      {"Прочитать параметры управления", [this] { PlaceCommand(CMD_ReadSettings); }},
      {"Записать параметры управления", [this] { WriteSettings(); }},
      {nullptr, {}},
      {"Записать новый адрес", [this] { WriteAddress(); }},
      {nullptr, {}},
      {"Прочитать серийный номер", [this] { PlaceCommand(CMD_ReadVersion); }},
      {"Записать серийный номер", [this] { PlaceCommand(CMD_WriteSN); }},
      {nullptr, {}},
      {"Задать состояние выходов", [this] { PlaceCommand(CMD_SetDOuts); }},
  });

  // The page starts from what the parameter file loaded at start-up holds, so that a commit
  // before the first read keeps the file's values instead of blank fields.
  MarkControlsReady();
  RefreshFromFile();
  VersionBlock version;
  state.CopyBlock(state.versionData, version);
  snYear_->setText(QString::number(version.snYear));
  snMonth_->setText(QString::number(version.snMonth));
  snNumber_->setText(QString::number(std::uint16_t{version.snNumber}));
  dacs_[0]->setText(QString::number(state.dac1Value.load()));
  dacs_[1]->setText(QString::number(state.dac2Value.load()));
}

// --- template 106 ---

void CSettingsPage::BuildOutputStates() {
  AddGroup("Состояние выходов:", {7, 7, 221, 152});
  AddGroup("При старте:", {16, 17, 203, 44});
  AddGroup("При отсутствии связи:", {16, 65, 203, 44});
  for (int k = 0; k < kSettingsOutputs; ++k) {
    const int x = kOutputColumns[k];
    AddLabel(std::to_string(k + 1).c_str(), {x, 29, 18, 8}, Qt::AlignHCenter);
    startOutputs_[k] = AddStateButton(Numbered("startButton", k + 1).c_str(), 2, {x, 41, 18, 12},
                                      [this, k] { OnStartOutput(k); });
    AddLabel(std::to_string(k + 1).c_str(), {x, 77, 18, 8}, Qt::AlignHCenter);
    lossOutputs_[k] = AddStateButton(Numbered("lossButton", k + 1).c_str(), 3, {x, 89, 18, 12},
                                     [this, k] { OnLossOutput(k); });
  }
  lossCheck_ = AddCheckBox("lossCheck", " Проверять отсутствие связи", {16, 116, 120, 12},
                           [this] { OnLossCheck(); });
  AddLabel("Время отсутствия связи:", {16, 136, 88, 8});
  lossTime_ = AddEdit("lossTimeEdit", {106, 134, 31, 12}, EditStyle::Centred);
  AddLabel("сек", {141, 136, 20, 8});
}

void CSettingsPage::BuildMonitoring() {
  AddGroup("Контроль выходов:", {237, 7, 199, 150});
  AddLabel("На короткое", {270, 22, 46, 8}, Qt::AlignHCenter);
  AddLabel("На обрыв", {330, 22, 40, 8}, Qt::AlignHCenter);
  AddLabel("Норма", {382, 22, 40, 8}, Qt::AlignHCenter);
  AddLine({264, 32, 1, 110});
  for (int k = 0; k < kSettingsOutputs; ++k) {
    const int y = kMonitorRows[k];
    AddLabel(std::to_string(k + 1).c_str(), {248, y + 2, 10, 8}, Qt::AlignHCenter);
    shortChecks_[k] = AddCheckBox(Numbered("shortCheck", k + 1).c_str(), "", {286, y, 14, 12});
    openChecks_[k] = AddCheckBox(Numbered("openCheck", k + 1).c_str(), "", {343, y, 14, 12});
    norms_[k] = AddPassiveEdit(Numbered("normEdit", k + 1).c_str(), {382, y, 40, 12});
  }
}

void CSettingsPage::BuildOutputControl() {
  AddGroup("Управление выходами:", {7, 164, 391, 70});
  AddGroup("Аппаратные", {16, 174, 203, 54});
  AddGroup("Программные", {227, 174, 93, 54});
  for (int k = 0; k < kControlOutputs; ++k) {
    const bool hardware = k < kSettingsOutputs;
    const int x = hardware ? kOutputColumns[k] : kSoftwareColumns[k - kSettingsOutputs];
    AddLabel(std::to_string(k + 1).c_str(), {x, 186, 18, 8}, Qt::AlignHCenter);
    outputControl_[k] = AddStateButton(Numbered("outputButton", k + 1).c_str(), 3, {x, 198, 18, 12},
                                       [this, k] { OnOutputControl(k); });
    outputControl_[k]->setState(kUndefinedState);
  }
  AddLabel("Насос №1", {232, 214, 40, 8}, Qt::AlignHCenter);
  AddLabel("Насос №2", {274, 214, 40, 8}, Qt::AlignHCenter);
  AddButton("setOutputsButton", "Установить", {334, 178, 53, 13},
            [this] { PlaceCommand(CMD_SetDOuts); });
}

void CSettingsPage::BuildDacControl() {
  AddGroup("Управление ЦАП:", {7, 238, 289, 68});
  AddGroup("При старте:", {94, 247, 62, 51});
  AddGroup("Текущее:", {162, 247, 124, 51});
  for (int dac = 0; dac < 2; ++dac) {
    const int y = dac == 0 ? 259 : 278;
    AddLabel(dac == 0 ? "Значение ЦАП №1:" : "Значение ЦАП №2:", {16, y + 2, 76, 8});
    dacStarts_[dac] = AddEdit(Numbered("dacStartEdit", dac + 1).c_str(), {106, y, 40, 12});
    dacs_[dac] = AddEdit(Numbered("dacEdit", dac + 1).c_str(), {172, y, 40, 12});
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
  AddGroup("Адрес контроллера / Серийный №", {7, 311, 289, 82});
  AddLabel("Текущий адрес:", {16, 326, 62, 8});
  currentAddress_ = AddEdit("currentAddressEdit", {81, 324, 30, 12}, EditStyle::ReadOnly);
  AddLabel("Новый адрес:", {16, 344, 62, 8});
  newAddress_ = AddEdit("newAddressEdit", {81, 342, 30, 12});
  hexRadio_ = AddRadioButton("hexRadio", "Hex", {27, 360, 33, 10}, [this] { OnRadix(true); });
  decimalRadio_ =
      AddRadioButton("decimalRadio", "Decimal", {65, 360, 41, 10}, [this] { OnRadix(false); });
  hexRadio_->setChecked(true);
  AddLabel("Интервал опроса:", {16, 377, 68, 8});
  poll_ = AddEdit("pollEdit", {87, 375, 30, 12}, EditStyle::DigitsOnly);
  AddLabel("*10 мсек", {121, 377, 36, 8});
  AddLabel("Серийный №:", {140, 344, 44, 8});
  AddLabel("Год", {186, 331, 30, 8}, Qt::AlignHCenter);
  AddLabel("Месяц", {219, 331, 30, 8}, Qt::AlignHCenter);
  AddLabel("Номер", {251, 331, 30, 8}, Qt::AlignHCenter);
  snYear_ = AddEdit("snYearEdit", {186, 342, 30, 12}, EditStyle::DigitsOnly);
  snMonth_ = AddEdit("snMonthEdit", {219, 342, 30, 12}, EditStyle::DigitsOnly);
  snNumber_ = AddEdit("snNumberEdit", {251, 342, 30, 12}, EditStyle::DigitsOnly);
}

// --- fields ---

void CSettingsPage::RefreshFromBlock() {
  if (!controlsReady()) return;
  const SettingsView view = ViewOfSettings(state().settingsCopy);
  for (int k = 0; k < kSettingsOutputs; ++k) {
    startOutputs_[k]->setState(view.startStates[k]);
    lossOutputs_[k]->setState(view.lossStates[k]);
    shortChecks_[k]->setChecked(view.shortChecks[k]);
    openChecks_[k]->setChecked(view.openChecks[k]);
    norms_[k]->setText(Text(view.norms[k]));
  }
  lossCheck_->setChecked(view.lossCheck);
  lossTime_->setText(Text(view.lossTime));
  for (int dac = 0; dac < 2; ++dac) dacStarts_[dac]->setText(Text(view.dacStarts[dac]));
}

void CSettingsPage::RefreshFromFile() {
  RefreshFromBlock();
  RefreshAddress();
  ShowPollInterval();
}

void CSettingsPage::RefreshAddress() {
  const std::string current = AddressText(state().deviceAddress, hexMode_);
  const CommittedInteger writable = CommitNewAddress(current, hexMode_);
  currentAddress_->setText(Text(current));
  newAddress_->setText(Text(writable.text));
  state().newAddress = static_cast<std::uint8_t>(writable.value);
}

void CSettingsPage::WriteAddress() {
  if (AddressWritable(state().newAddress)) PlaceCommand(CMD_WriteAddress);
}

void CSettingsPage::ShowPollInterval() { poll_->setText(QString::number(state().pollInterval)); }

void CSettingsPage::CommitEdits() {
  SettingsEdits edits;
  edits.newAddress = Text(newAddress_);
  edits.pollInterval = Text(poll_);
  edits.snYear = Text(snYear_);
  edits.snMonth = Text(snMonth_);
  edits.snNumber = Text(snNumber_);
  edits.lossTime = Text(lossTime_);
  for (int k = 0; k < kSettingsOutputs; ++k) {
    edits.shortChecks[k] = shortChecks_[k]->isChecked();
    edits.openChecks[k] = openChecks_[k]->isChecked();
    edits.norms[k] = Text(norms_[k]);
  }
  for (int dac = 0; dac < 2; ++dac) {
    edits.dacStarts[dac] = Text(dacStarts_[dac]);
    edits.dacs[dac] = Text(dacs_[dac]);
  }

  LinkState& shared = state();
  const SettingsArguments stored = CommitSettings(edits, hexMode_, shared.settingsCopy);
  shared.newAddress = stored.newAddress;
  shared.pollInterval = stored.pollInterval;
  {
    // The engine stores a version read into the same record.
    std::lock_guard lock(shared.linkLock);
    shared.versionData.snYear = stored.snYear;
    shared.versionData.snMonth = stored.snMonth;
    shared.versionData.snNumber = stored.snNumber;
  }
  shared.dac1Value = stored.dacs[0];
  shared.dac2Value = stored.dacs[1];

  newAddress_->setText(Text(edits.newAddress));
  poll_->setText(Text(edits.pollInterval));
  snYear_->setText(Text(edits.snYear));
  snMonth_->setText(Text(edits.snMonth));
  snNumber_->setText(Text(edits.snNumber));
  lossTime_->setText(Text(edits.lossTime));
  for (int k = 0; k < kSettingsOutputs; ++k) norms_[k]->setText(Text(edits.norms[k]));
  for (int dac = 0; dac < 2; ++dac) {
    dacStarts_[dac]->setText(Text(edits.dacStarts[dac]));
    dacs_[dac]->setText(Text(edits.dacs[dac]));
  }
}

// --- buttons ---

void CSettingsPage::OnOutputControl(int k) {
  // Only marks the output; button 1000 or the menu sends the marks.
  const DefinedOutputs outputs = WithOutputState(
      {state().dOutMask.load(), state().dOutValues.load()}, k, outputControl_[k]->state());
  state().dOutMask = outputs.defined;
  state().dOutValues = outputs.values;
}

void CSettingsPage::OnStartOutput(int k) {
  SettingsBlock& block = state().settingsCopy;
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
  state().CopyBlock(state().settingsCopy, state().settingsTx);
  PlaceCommand(CMD_WriteSettings);
}

void CSettingsPage::SetDac(int dac) {
  // Both values go out; only the selected DAC takes its value.
  state().dacSelect = static_cast<std::uint8_t>(dac);
  PlaceCommand(CMD_SetDAC);
}

void CSettingsPage::SetDrivePower(bool on) {
  state().vfdPower = on ? 1 : 0;
  PlaceCommand(CMD_VFD_Power);
}

}  // namespace kvn
