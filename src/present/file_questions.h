// Questions the File commands ask before they replace something the user has.
#pragma once

#include <string>

namespace kvn {

// Before "Сохранить как..." writes over a file that exists.
inline std::string ReplaceFileQuestion(const std::string& path) {
  return "Файл " + path + " уже существует. Заменить его?";
}

}  // namespace kvn
