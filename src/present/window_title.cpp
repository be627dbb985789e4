#include "present/window_title.h"

namespace kvn {

std::string WindowTitle(std::string_view paramFilePath) {
  std::string title = "KVN5412-27ds";
  if (!paramFilePath.empty()) title += " - " + std::string(paramFilePath);
  return title;
}

}  // namespace kvn
