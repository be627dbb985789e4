// The version line: software version and serial number, "1.03 / 15.07.001.".
#pragma once

#include <string>

#include "link/blocks.h"

namespace kvn {

std::string VersionText(const VersionBlock& version);

}  // namespace kvn
