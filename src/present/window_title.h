// The main window's title: the program's name and the current parameter file, so the user sees
// which file Save writes to.
#pragma once

#include <string>
#include <string_view>

namespace kvn {

// "KVN5412-27ds - station.sav", the file as paramFilePath names it.
std::string WindowTitle(std::string_view paramFilePath);

}  // namespace kvn
