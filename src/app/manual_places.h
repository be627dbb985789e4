// Where the operating manual is looked for: the current folder first, where the tool has always
// kept it, then the documentation folder of the installed tool beside the program's folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace kvn {

inline constexpr std::string_view kManualFileName = "re kvn5412-27(ds).pdf";

// The manual's possible paths, in the order they are tried.
std::vector<std::filesystem::path> ManualPlaces(const std::filesystem::path& currentFolder,
                                                const std::filesystem::path& programFolder);

// The first of the places that holds a file; nullopt when none does.
std::optional<std::filesystem::path> FindManual(const std::vector<std::filesystem::path>& places);

}  // namespace kvn
