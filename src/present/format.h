// printf-style formatting into a std::string, so the views keep the C formats exactly.
#pragma once

#include <string>

namespace kvn {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kvn
