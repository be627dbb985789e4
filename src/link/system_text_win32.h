// The system's words for a Win32 or Winsock error code, in UTF-8 like every other text of the tool.
#pragma once

#include <string>

namespace kvn {

std::string SystemText(unsigned long error);

}  // namespace kvn
