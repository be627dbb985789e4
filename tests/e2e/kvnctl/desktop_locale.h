// The environment of a desktop whose C library writes "," as the decimal separator, for the
// children started meanwhile.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvn::test {

class DesktopLocale {
 public:
  explicit DesktopLocale(const char* name) {
    for (const char* variable : {"LANG", "LC_ALL"}) {
      const char* value = ::getenv(variable);
      saved_.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
      ::setenv(variable, name, 1);
    }
  }
  ~DesktopLocale() {
    for (const auto& [variable, value] : saved_) {
      if (value) ::setenv(variable, value->c_str(), 1);
      else ::unsetenv(variable);
    }
  }
  DesktopLocale(const DesktopLocale&) = delete;
  DesktopLocale& operator=(const DesktopLocale&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace kvn::test
