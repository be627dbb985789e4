#include "present/port_failure.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

TEST(PortFailureText, MissingPortKeepsTheClassicSentenceAlone) {
  EXPECT_EQ(PortFailureText({PortOpenError::Missing, "", "No such file or directory"}),
            "Указанный COM порт не существует!");
  EXPECT_EQ(PortFailureText({PortOpenError::Missing, "/dev/ttyUSB3", ""}),
            "Указанный COM порт не существует!");
}

TEST(PortFailureText, ExistingDeviceGetsASecondLineThatNamesItAndTheReason) {
  struct Case {
    PortOpenResult result;
    std::string second;
  };
  const Case cases[] = {
      {{PortOpenError::Busy, "/dev/ttyUSB0", "Resource busy"},
       "Устройство /dev/ttyUSB0 занято другой программой."},
      {{PortOpenError::NoPermission, "/dev/ttyS0", "Permission denied"},
       "Нет прав на доступ к устройству /dev/ttyS0: добавьте пользователя в группу dialout "
       "(sudo usermod -aG dialout $USER) и войдите в систему заново."},
      {{PortOpenError::Other, "/dev/ttyACM1", "Input/output error"},
       "Не удалось открыть устройство /dev/ttyACM1: Input/output error."},
      {{PortOpenError::Other, "/dev/ttyACM1", ""}, "Не удалось открыть устройство /dev/ttyACM1."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortFailureText(c.result), "Указанный COM порт не существует!\n" + c.second);
  }
}

}  // namespace
}  // namespace kvn
