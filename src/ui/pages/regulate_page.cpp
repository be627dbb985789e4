/*
 * Builds the regulation page from fixed dialog-unit rectangles and ties each control to the window
 * copy state().regulationCopy. The mode, analog and output boxes, the level buttons and the edits
 * are tracked fields of CMD_WriteRegulate, and each has a handler that stores its change in the
 * copy. RefreshFromBlock shows the copy through the Show... calls and then stores the changed
 * fields back. The discrete-input list keeps its own changes, which this page adds to
 * HasUnwrittenChanges and ClearMarks. A write commits and copies regulationCopy into regulationTx
 * before placing the command; a read first asks whether changes may be lost.
 */
#include "ui/pages/regulate_page.h"

#include <QLineEdit>
#include <string>

#include "link/commands.h"
#include "present/field_texts.h"
#include "present/page_titles.h"
#include "present/roles.h"
#include "ui/pages/list_dins.h"
#include "ui/pages/page_controls.h"
#include "ui/pages/wiring_diagram.h"

namespace kvn {
namespace {

// Each row's number label is placed 2 units below these tops; for example, analog channel 1's box
// starts at 118 and its label "1" at 120.
constexpr int kAnalogRowTops[kAnalogChannelCount] = {118, 135, 152, 169, 186, 203};
constexpr int kOutputRowTops[kOutputCount] = {253, 271, 289, 307, 325, 343};

// Where the edits stand, in the order of RegulationEdits(): the contactor checks row by row with
// Min left and Max right, then the drive's delay, times and frequencies.
constexpr DuRect kEditRects[kRegulationEditCount] = {
    {88, 274, 42, 12},  {142, 274, 42, 12}, {88, 290, 42, 12},  {142, 290, 42, 12},
    {88, 306, 42, 12},  {142, 306, 42, 12}, {118, 343, 41, 12}, {118, 358, 41, 12},
    {175, 358, 41, 12}, {118, 373, 41, 12}, {175, 373, 41, 12},
};

// Makes names such as Numbered("outputRole", 3) = "outputRole3"; the callers pass i + 1, so the
// numbering starts at 1.
std::string Numbered(const char* name, int number) { return name + std::to_string(number); }

}  // namespace

CRegulatePage::CRegulatePage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                             QWidget* parent)
    : CParameterPage(state, messages, units, "regulatePage", parent) {
  BuildLabels();
  BuildMode();
  auto* diagram = new WiringDiagram(this);
  diagram->setObjectName(QStringLiteral("wiringDiagram"));
  diagram->setGeometry(Pixels({191, 4, 248, 85}));

  inputList_ = new CListDIns(state.regulationCopy, messages, this);
  inputList_->setObjectName(QStringLiteral("dinList"));
  inputList_->setGeometry(Pixels({6, 96, 239, 151}));

  BuildAnalogRoles();
  BuildOutputs();
  BuildEdits();

  SetContextMenu({
      {"Прочитать параметры регудирования", [this] { ReadRegulation(); }},
      {"Записать параметры регулирования", [this] { WriteRegulation(); }},
  });

  // Must come before the first refresh: until then RefreshFromBlock returns at once, and the page
  // would open without the copy's values.
  MarkControlsReady();
  RefreshFromBlock();
}

void CRegulatePage::BuildLabels() {
  AddGroup(kControlModeGroup, {6, 4, 151, 38});
  AddLabel("* - обязательные параметры", {8, 50, 120, 8});
  AddLabel(kDiscreteInputsGroup, {6, 80, 80, 8});
  AddGroup(kAnalogInputsGroup, {253, 93, 186, 131});
  AddLabel(kAnalogRoleHead, {304, 105, 100, 8});
  AddGroup(kDiscreteOutputsGroup, {252, 227, 187, 136});
  AddLabel(kOutputRoleHead, {312, 240, 100, 8});
  for (int i = 0; i < kAnalogChannelCount; ++i) {
    AddLabel(std::to_string(i + 1).c_str(), {259, kAnalogRowTops[i] + 2, 10, 8});
  }
  for (int i = 0; i < kOutputCount; ++i) {
    AddLabel(std::to_string(i + 1).c_str(), {259, kOutputRowTops[i] + 2, 10, 8});
  }
  AddGroup(kContactorGroup, {6, 249, 239, 77});
  AddLabel("Min", {88, 259, 42, 8}, Qt::AlignHCenter);
  AddLabel("Max", {142, 259, 42, 8}, Qt::AlignHCenter);
  AddLabel("КМ1 включен: >", {18, 276, 66, 8});
  AddLabel("КМ2 включен: >", {18, 292, 66, 8});
  AddLabel("КМ3 включен: >", {18, 308, 66, 8});
  AddGroup(kDriveGroup, {6, 329, 239, 65});
  AddLabel("Время между перезапуском:", {14, 345, 102, 8});
  AddLabel("Время \"СТАРТ\" / \"СТОП\":", {14, 360, 102, 8});
  AddLabel("Частота \"СТАРТ\" / \"СТОП\":", {14, 375, 102, 8});
  AddLabel(kSecondsUnit, {167, 345, 16, 8});
  AddLabel(kSecondsUnit, {224, 360, 16, 8});
  AddLabel(kHertzUnit, {224, 375, 16, 8});
  AddLabel("/", {167, 360, 6, 8});
  AddLabel("/", {167, 375, 6, 8});
}

void CRegulatePage::BuildMode() {
  mode_ = AddComboBox("controlMode", ControlModeItems(), {16, 19, 129, 78},
                      [this](int item) { OnModeCommitted(item); });
  // The apply step runs OnModeCommitted again with the box's current item, so a changed mode goes
  // back into the copy after a refresh.
  TrackCombo(mode_, kControlModeLabel, [this] { OnModeCommitted(mode_->currentIndex()); });
}

void CRegulatePage::TrackCombo(CCommitCombo* box, const std::string& label,
                               const std::function<void()>& apply) {
  // Every box on this page belongs to the regulation write, and its tracked value is the item's
  // text rather than its index.
  TrackControl(box, label.c_str(), CMD_WriteRegulate,
               [box] { return box->currentText().toStdString(); }, apply);
}

void CRegulatePage::BuildAnalogRoles() {
  for (int i = 0; i < kAnalogChannelCount; ++i) {
    analogRoles_[i] = AddComboBox(Numbered("analogRole", i + 1).c_str(), AnalogRoleItems(),
                                  {281, kAnalogRowTops[i], 149, 74},
                                  [this, i](int item) { OnAnalogCommitted(i, item); });
    TrackCombo(analogRoles_[i], Numbered(kAnalogRoleLabel, i + 1),
               [this, i] { CommitAnalogRole(state().regulationCopy, i, analogSelection_[i]); });
  }
}

void CRegulatePage::BuildOutputs() {
  for (int i = 0; i < kOutputCount; ++i) {
    outputNormal_[i] =
        AddStateButton(Numbered("outputNormal", i + 1).c_str(), 2, {282, kOutputRowTops[i], 18, 12},
                       [this, i] { OnLevelClicked(i); });
    // Kept in a local so that the shown lambda captures the button pointer itself rather than the
    // page's array.
    CStateButton* level = outputNormal_[i];
    // The apply step reruns OnLevelClicked, which reads the button's current state, so a changed
    // level is set in the copy again.
    TrackControl(level, Numbered(kOutputLevelLabel, i + 1).c_str(), CMD_WriteRegulate,
                 [level] { return std::string(StateButtonText(level->state())); },
                 [this, i] { OnLevelClicked(i); });
    outputRoles_[i] = AddComboBox(Numbered("outputRole", i + 1).c_str(), OutputRoleItems(),
                                  {310, kOutputRowTops[i], 122, 74},
                                  [this, i](int item) { OnOutputCommitted(i, item); });
    TrackCombo(outputRoles_[i], Numbered(kOutputRoleLabel, i + 1),
               [this, i] { OnOutputCommitted(i, outputRoles_[i]->currentIndex()); });
  }
}

void CRegulatePage::BuildEdits() {
  const auto fields = RegulationEdits();
  for (std::size_t k = 0; k < kRegulationEditCount; ++k) {
    edits_[k] = AddEdit(fields[k].name, kEditRects[k], EditStyle::Centred);
    // A copy of the field description, captured by value, because `fields` ends with this method
    // while the commit lambda lives as long as the page.
    const RegulationEdit field = fields[k];
    TrackEdit(edits_[k], field.label, CMD_WriteRegulate, [this, field](const std::string& text) {
      // The FieldOutcome returned here tells the base whether the text was stored or refused.
      return CommitRegulationEdit(state().regulationCopy, field, text);
    });
  }
}

void CRegulatePage::RefreshFromBlock() {
  // Before the controls exist there is nothing to show; the copy is shown at the next refresh.
  if (!controlsReady()) return;
  const RegulationBlock& block = state().regulationCopy;
  ShowControllerItem(mode_, ControlModeItem(block.controlMode));
  inputList_->FillInputRows();
  for (int i = 0; i < kOutputCount; ++i) {
    ShowControllerItem(outputRoles_[i], OutputRoleItem(block.outputRoles[i]));
    // The normal level comes from the output's role code in the copy: a true NormalLevel shows
    // state 1, otherwise 0.
    ShowControllerState(outputNormal_[i], NormalLevel(block.outputRoles[i]) ? 1 : 0);
  }
  for (int i = 0; i < kAnalogChannelCount; ++i) {
    ShowControllerItem(analogRoles_[i], AnalogRoleItem(block.analogRoles[i]));
    // Follows what the box now shows, which for a changed box is still the user's item, so later
    // refusals are judged against the page as displayed.
    analogSelection_[i] = analogRoles_[i]->currentIndex();
  }
  const auto fields = RegulationEdits();
  for (std::size_t k = 0; k < kRegulationEditCount; ++k) {
    ShowControllerText(edits_[k], RegulationEditText(block, fields[k]));
  }
  // Has to come last: the Show... calls above kept the changed fields as the user left them, and
  // this stores them into regulationCopy again so the copy matches the page.
  KeepChangedFields();
}

void CRegulatePage::OnModeCommitted(int item) {
  state().regulationCopy.controlMode = ControlModeCodeOfItem(item);
}

void CRegulatePage::OnOutputCommitted(int output, int item) {
  CommitOutputRole(state().regulationCopy, output, item);
}

void CRegulatePage::OnAnalogCommitted(int channel, int item) {
  // A refused item puts the box back on its last accepted item and shows the refusal; neither
  // analogSelection_ nor the copy changes.
  if (const auto refusal = AnalogRoleRefusal(analogSelection_, channel, item)) {
    analogRoles_[channel]->setCurrentIndex(analogSelection_[channel]);
    messages().showMessage(*refusal);
    return;
  }
  analogSelection_[channel] = item;
  CommitAnalogRole(state().regulationCopy, channel, item);
}

void CRegulatePage::OnLevelClicked(int output) {
  // State 1 sets the output's normal level in the copy; state 0 clears it.
  SetOutputLevel(state().regulationCopy, output, outputNormal_[output]->state() == 1);
}

bool CRegulatePage::HasUnwrittenChanges(int writeCode) const {
  // For writeCode 0 (any write) or the regulation write, unwritten changes in the input list count
  // too; any other code asks only the base.
  return CParameterPage::HasUnwrittenChanges(writeCode) ||
         ((writeCode == 0 || writeCode == CMD_WriteRegulate) && inputList_->HasChanges());
}

void CRegulatePage::ClearMarks(int writeCode) {
  CParameterPage::ClearMarks(writeCode);
  // Only a successful regulation write makes the input list forget its changes.
  if (writeCode == CMD_WriteRegulate) inputList_->ForgetChanges();
}

void CRegulatePage::ReadRegulation() {
  // The read is placed only when ConfirmRead agrees, so no changed field is lost without the
  // user's consent.
  if (!ConfirmRead(CMD_WriteRegulate)) return;
  PlaceCommand(CMD_ReadRegulate);
}

void CRegulatePage::WriteRegulation() {
  // When a field is refused, the base shows the message and nothing is copied or sent; otherwise
  // regulationTx gets the committed copy before the command is placed.
  if (!CommitForWrite(CMD_WriteRegulate)) return;
  state().CopyBlock(state().regulationCopy, state().regulationTx);
  PlaceCommand(CMD_WriteRegulate);
}

}  // namespace kvn
