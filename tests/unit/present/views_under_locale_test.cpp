// The views' number formats on desktops whose C library writes "," as the decimal separator.
#include <gtest/gtest.h>

#include "present/channel_rows.h"
#include "present/input_rows.h"
#include "present/status_rows.h"
#include "tests/support/under_locale.h"

namespace kvn {
namespace {

using ViewsUnderLocale = test::UnderLocale;

// Runs for each locale in kDesktopLocales; every floating cell must still use a point as the
// decimal separator.
TEST_P(ViewsUnderLocale, FloatingCellsShowTheDecimalPoint) {
  StatusBlock status{};
  RegulationBlock regulation{};
  CalibrationBlock calibration{};
  status.measurements[0].raw = 1000 + 8003;
  status.measurements[0].value = 5.001875f;
  status.measurements[6].value = 23.6f;
  calibration.channels[0].startCode = 1000;
  // Raw 9003 is 8003 codes above startCode over a span of 16000, and the expected 12.003 equals 4
  // + 16 × 8003 / 16000.
  calibration.channels[0].codeSpan = 16000;
  status.VFD.f = 49.996f;
  status.freqClock = 1000000;
  status.freqInputs[0] = {10000, 1};

  const auto channels = ChannelRows(status, regulation, calibration, ListFill::Refresh);
  EXPECT_EQ(channels[0].cells[1], "5.00");
  EXPECT_EQ(channels[0].cells[4], "12.003");
  // Row 6 shows 23.6 rounded to a whole 24.
  EXPECT_EQ(channels[6].cells[1], "24");
  // When the list is first set up, the current column shows 0.000 rather than a computed value.
  EXPECT_EQ(ChannelRows(status, regulation, calibration, ListFill::SetUp)[0].cells[4], "0.000");
  EXPECT_EQ(StatusRows(status)[18].cells[1], "50.00");
  EXPECT_EQ(InputRows(status, regulation, ListFill::Refresh)[11].cells[2], "50.000");
}

INSTANTIATE_TEST_SUITE_P(Locales, ViewsUnderLocale, testing::ValuesIn(test::kDesktopLocales),
                         test::LocaleTestName);

}  // namespace
}  // namespace kvn
