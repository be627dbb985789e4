// The "Калибровка" page: the calibration block (start and end point of each 4-20 mA channel with
// its codes, fault limits of the codes, the quartz frequency) and the calibration of a channel at
// its start or end point.
#pragma once

#include <array>

#include "present/calibration_fields.h"
#include "ui/pages/parameter_page.h"

class QLabel;
class QLineEdit;

namespace kvn {

class CCalibratePage : public CParameterPage {
  Q_OBJECT

 public:
  CCalibratePage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                 QWidget* parent = nullptr);

  void RefreshFromBlock() override;
  // The page's and the main menu's block commands: a write commits first and sends nothing while
  // a field is refused; a read asks before it replaces changed fields.
  void WriteCalibration();
  void ReadCalibration();
  // Asks whether channel calibChannel + 1 is to be calibrated at `point`; on OK places the
  // calibration. The page's buttons and the main menu ask; the page's own menu does not.
  void AskToCalibrate(CalibrationPoint point);

 private:
  struct ChannelControls {
    QLineEdit* startValue;
    QLineEdit* endValue;
    QLabel* startCode;
    QLabel* endCode;
    QLineEdit* faultMin;
    QLineEdit* faultMax;
  };

  void BuildChannel(int r);
  void Calibrate(CalibrationPoint point);

  std::array<ChannelControls, kCalibrationChannels> channels_{};
  QLineEdit* channelNumber_ = nullptr;
  QLineEdit* quartz_ = nullptr;
};

}  // namespace kvn
