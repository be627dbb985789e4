// What help says when the operating manual cannot be shown.
#pragma once

#include <string>
#include <vector>

namespace kvn {

// "Руководство по эксплуатации не найдено. Оно ищется здесь:" and one searched path a line.
std::string ManualMissingText(const std::vector<std::string>& searched);

// The manual is there, but the desktop has nothing that opens it.
std::string ManualNotOpenedText(const std::string& path);

}  // namespace kvn
