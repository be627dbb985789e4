// The main window's title: the program's name and the current parameter file, so the user sees
// which file Save writes to.
#pragma once

#include <string>
#include <string_view>

namespace kvn {

// "KVN5412-27ds - station.sav", the file as paramFilePath names it; against the built-in
// simulated controller "KVN5412-27ds (симулятор) - station.sav", so that no picture of the
// simulator passes for one of a controller.
std::string WindowTitle(std::string_view paramFilePath, bool simulated = false);

}  // namespace kvn
