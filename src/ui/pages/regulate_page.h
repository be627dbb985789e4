// The "Регулирование" page: the regulation block's control mode, the roles of the discrete inputs,
// outputs and analog channels, the contactor checks and the drive's timing and frequencies,
// beside the station's wiring diagram.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "present/outputs.h"
#include "present/regulation_fields.h"
#include "present/regulation_roles.h"
#include "ui/pages/parameter_page.h"

class QLineEdit;

namespace kvn {

class CCommitCombo;
class CListDIns;
class CStateButton;

class CRegulatePage : public CParameterPage {
  Q_OBJECT

 public:
  CRegulatePage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                QWidget* parent = nullptr);

  void RefreshFromBlock() override;
  // The input list's roles count with the page's fields.
  bool HasUnwrittenChanges(int writeCode = 0) const override;
  void ClearMarks(int writeCode) override;

  CListDIns* inputList() const { return inputList_; }

 private:
  void BuildMode();
  void BuildAnalogRoles();
  void BuildOutputs();
  void BuildEdits();
  void BuildLabels();

  void OnModeCommitted(int item);
  void OnOutputCommitted(int output, int item);
  void OnAnalogCommitted(int channel, int item);
  void OnLevelClicked(int output);
  void TrackCombo(CCommitCombo* box, const std::string& label, const std::function<void()>& apply);
  void ReadRegulation();
  void WriteRegulation();

  CCommitCombo* mode_ = nullptr;
  std::array<CCommitCombo*, kAnalogChannelCount> analogRoles_{};
  std::array<CCommitCombo*, kOutputCount> outputRoles_{};
  std::array<CStateButton*, kOutputCount> outputNormal_{};
  std::array<QLineEdit*, kRegulationEditCount> edits_{};
  CListDIns* inputList_ = nullptr;
  // The item each analog box stands at: "Частота ПЧ*" is judged against these.
  std::array<int, kAnalogChannelCount> analogSelection_{};
};

}  // namespace kvn
