/*
 * Builds the manual's two candidate paths and returns the first one that is a regular file.
 */
#include "app/manual_places.h"

#include <system_error>

#include "app/build_info.h"

namespace kvn {

std::vector<std::filesystem::path> ManualPlaces(const std::filesystem::path& currentFolder,
                                                const std::filesystem::path& programFolder) {
  // lexically_normal folds any "." or ".." parts of the joined path without asking the file
  // system.
  const std::filesystem::path docFolder = (programFolder / kDocFolderFromPrograms).lexically_normal();
  return {currentFolder / kManualFileName, docFolder / kManualFileName};
}

std::optional<std::filesystem::path> FindManual(const std::vector<std::filesystem::path>& places) {
  for (const std::filesystem::path& place : places) {
    std::error_code error;  // an unreadable folder counts as not holding the manual
    // A folder or a missing entry with the manual's name does not count, and the next place is
    // tried.
    if (std::filesystem::is_regular_file(place, error)) return place;
  }
  return std::nullopt;
}

}  // namespace kvn
