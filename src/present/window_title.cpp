#include "present/window_title.h"

namespace kvn {

// Builds the main window's title: the simulator mark comes first, then the parameter file if there
// is one.
std::string WindowTitle(std::string_view paramFilePath, bool simulated) {
  std::string title = "KVN5412-27ds";
  if (simulated) title += " (симулятор)";
  if (!paramFilePath.empty()) title += " - " + std::string(paramFilePath);
  return title;
}

}  // namespace kvn
