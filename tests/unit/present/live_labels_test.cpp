// The labels beside the lists: alarm line, output indicators and version line; the window's title.
#include <gtest/gtest.h>

#include "present/alarm_text.h"
#include "present/outputs.h"
#include "present/version_text.h"
#include "present/window_title.h"

namespace kvn {
namespace {

TEST(WindowTitle, NamesTheFileAndTheSimulator) {
  EXPECT_EQ(WindowTitle("KVN5412-27d.sav"), "KVN5412-27ds - KVN5412-27d.sav");
  EXPECT_EQ(WindowTitle("KVN5412-27d.sav", true), "KVN5412-27ds (симулятор) - KVN5412-27d.sav");
  EXPECT_EQ(WindowTitle("", true), "KVN5412-27ds (симулятор)");
}

TEST(AlarmLine, TextsByCode) {
  struct Case {
    std::uint8_t flags, code;
    const char* text;
  };
  for (const Case& c : {
           Case{0x02, 0x4A, "Короткое на выходе №3."},
           Case{0x02, 0x10, "Ошибка FLASH памяти (CRC контрольная сумма)."},
           Case{0x02, 0x20, "Ошибка датчика канал №1."},
           Case{0x02, 0x25, "Ошибка датчика канал №6."},
           Case{0x02, 0x40, "Неисправность выхода №1."},
           Case{0x02, 0x45, "Неисправность выхода №6."},
           Case{0x02, 0x48, "Короткое на выходе №1."},
           Case{0x02, 0x4D, "Короткое на выходе №6."},
           Case{0x02, 0x26, "Неизвестная ошибка"},
           Case{0x02, 0x46, "Неизвестная ошибка"},
           Case{0x02, 0x4E, "Неизвестная ошибка"},
           Case{0x02, 0x00, "Неизвестная ошибка"},
           Case{0x02, 0xFF, "Неизвестная ошибка"},
           Case{0xFD, 0x4A, "Ошибок нет."},
           Case{0x00, 0x4A, "Ошибок нет."},
       }) {
    StatusBlock status{};
    status.statusFlags = c.flags;
    status.alarmCode = c.code;
    EXPECT_STREQ(AlarmText(status), c.text) << int{c.flags} << " " << int{c.code};
  }
}

TEST(AlarmLine, RedOnlyWhileTheAlarmBitIsSet) {
  StatusBlock status{};
  status.alarmCode = 0x4A;
  status.statusFlags = 0x02;
  EXPECT_EQ(AlarmLineColours(status), kAlertColours);
  EXPECT_EQ(kAlertColours, (LabelColours{kWhite, kRed}));
  status.statusFlags = 0xFD;
  EXPECT_FALSE(AlarmLineColours(status).has_value());
}

TEST(OutputIndicators, FollowTheOutputBits) {
  StatusBlock status{};
  status.outputBits = 0x21;
  auto indicators = OutputIndicators(status);
  for (int i = 0; i < kOutputCount; ++i) {
    const bool on = i == 0 || i == 5;
    EXPECT_STREQ(indicators[i].text, on ? "1" : "0") << i;
    EXPECT_EQ(indicators[i].on, on) << i;
  }
  status.outputBits = 0xC0;  // bits beyond the six outputs
  for (const OutputIndicator& indicator : OutputIndicators(status)) {
    EXPECT_STREQ(indicator.text, "0");
    EXPECT_FALSE(indicator.on);
  }
  EXPECT_EQ(OutputIndicatorColours(true), (LabelColours{kBlack, kGreen}));
  EXPECT_EQ(OutputIndicatorColours(false), (LabelColours{kWhite, kGrey}));
}

TEST(VersionLine, Formats) {
  EXPECT_EQ(VersionText(VersionBlock{1, 3, 15, 7, 1}), "1.03 / 15.07.001.");
  EXPECT_EQ(VersionText(VersionBlock{12, 0, 255, 12, 65535}), "12.00 / 255.12.65535.");
}

// The about dialog shows the version the programs print for --version.
TEST(AboutNameText, NamesTheToolsVersion) { EXPECT_EQ(AboutNameText(), "KVN5412-27ds (Version 1.3)"); }

}  // namespace
}  // namespace kvn
