// The version line: software version and serial number, "1.03 / 15.07.001."; and the tool's own.
#pragma once

#include <string>

#include "link/blocks.h"

namespace kvn {

std::string VersionText(const VersionBlock& version);
// The serial number alone, as the version line shows it: "15.07.001".
std::string SerialNumberText(const VersionBlock& version);
// The software version alone: "1.03".
std::string FirmwareVersionText(const VersionBlock& version);

// The about dialog's name line with this tool's version: "KVN5412-27ds (Version 1.3)".
std::string AboutNameText();

}  // namespace kvn
