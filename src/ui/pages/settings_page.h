// The "Выходы/Адрес" page: the settings block (outputs at start and at link loss, link
// supervision, output monitoring, DAC start values), outputs, DACs and the drive set by hand, and
// the controller's bus address, serial number and the tool's poll interval.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "present/settings_fields.h"
#include "ui/pages/parameter_page.h"

namespace kvn {

class CSettingsPage : public CParameterPage {
  Q_OBJECT

 public:
  CSettingsPage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                QWidget* parent = nullptr);

  void RefreshFromBlock() override;
  // The block, the address fields and the poll interval: all a parameter file sets.
  void RefreshFromFile() override;
  // Shows the serial number of the version just read; typed parts keep their text.
  void RefreshSerialNumber();
  // Shows deviceAddress in the current address field and, brought into the writable range, in the
  // new address field; newAddress takes the new field's value, so a write never sends an address
  // nobody has seen.
  void RefreshAddress();
  // "Записать новый адрес", from the page's menu and the main menu: newAddress, only when the new
  // address field holds an address it allows, and after a question naming the old and the new one.
  void WriteAddress();
  // The page's and the main menu's block commands: a write commits first and sends nothing while
  // a field of the block is refused; a read asks before it replaces changed fields.
  void WriteSettings();
  void ReadSettings();
  // Asks naming the controller's serial number and the one to be written.
  void WriteSerialNumber();

 private:
  void BuildOutputStates();
  void BuildMonitoring();
  void BuildOutputControl();
  void BuildDacControl();
  void BuildDriveControl();
  void BuildAddress();

  void OnOutputControl(int k);
  void OnStartOutput(int k);
  void OnLossOutput(int k);
  void OnRadix(bool hex);
  void OnLossCheck();
  void TrackButton(CStateButton* button, const std::string& label, const std::function<void()>& apply);
  void TrackBox(QCheckBox* box, const std::string& label, const std::function<void()>& apply);
  template <typename Part>
  void TrackSerialPart(QLineEdit* edit, const char* label, IntegerLimits limits,
                       Part VersionBlock::*part);
  void SetDac(int dac);
  void SetDrivePower(bool on);
  void ShowPollInterval();

  bool hexMode_ = true;
  std::array<CStateButton*, kControlOutputs> outputControl_{};
  std::array<CStateButton*, kSettingsOutputs> startOutputs_{};
  std::array<CStateButton*, kSettingsOutputs> lossOutputs_{};
  std::array<QCheckBox*, kSettingsOutputs> shortChecks_{};
  std::array<QCheckBox*, kSettingsOutputs> openChecks_{};
  std::array<QLineEdit*, kSettingsOutputs> norms_{};
  QCheckBox* lossCheck_ = nullptr;
  QLineEdit* lossTime_ = nullptr;
  std::array<QLineEdit*, 2> dacStarts_{};
  std::array<QLineEdit*, 2> dacs_{};
  QLineEdit* currentAddress_ = nullptr;
  QLineEdit* newAddress_ = nullptr;
  QRadioButton* hexRadio_ = nullptr;
  QRadioButton* decimalRadio_ = nullptr;
  QLineEdit* poll_ = nullptr;
  QLineEdit* snYear_ = nullptr;
  QLineEdit* snMonth_ = nullptr;
  QLineEdit* snNumber_ = nullptr;
  // The serial number as the controller's version last showed it; none before the first read.
  std::optional<VersionBlock> readSerial_;
};

}  // namespace kvn
