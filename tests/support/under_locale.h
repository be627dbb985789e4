// Tests that run under the process locales of the desktops the tool meets: the C library's
// default and two that write "," as the decimal separator. scripts/install-deps generates them;
// a locale that is missing fails the test instead of letting it pass under "C" alone.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

namespace kvn::test {

#ifdef _WIN32
inline constexpr const char* kDesktopLocales[] = {"C", "Russian_Russia.1251", "German_Germany.1252"};
#else
inline constexpr const char* kDesktopLocales[] = {"C", "ru_RU.UTF-8", "de_DE.UTF-8"};
#endif

class UnderLocale : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr)
        << GetParam() << " is not generated on this machine: run scripts/install-deps";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// "ru_RU.UTF-8" -> "ru_RU_UTF_8", for test names.
inline std::string LocaleTestName(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

}  // namespace kvn::test
