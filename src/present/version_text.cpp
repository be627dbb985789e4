/*
 * Formats the controller's version block: the firmware as major.minor and the serial as
 * year.month.number, both zero-padded, joined into the version line. AboutNameText names the tool
 * together with its build version.
 */
#include "present/version_text.h"

#include "app/build_info.h"
#include "present/format.h"

namespace kvn {

std::string VersionText(const VersionBlock& version) {
  return FirmwareVersionText(version) + " / " + SerialNumberText(version) + ".";
}

std::string SerialNumberText(const VersionBlock& version) {
  return Sprintf("%02u.%02u.%03u", unsigned{version.snYear}, unsigned{version.snMonth},
                 unsigned{version.snNumber});
}

std::string FirmwareVersionText(const VersionBlock& version) {
  return Sprintf("%u.%02u", unsigned{version.major}, unsigned{version.minor});
}

std::string AboutNameText() { return "KVN5412-27ds (Version " + std::string(kToolVersion) + ")"; }

}  // namespace kvn
