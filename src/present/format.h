// printf-style formatting into a std::string, so the views keep the C formats exactly. Floating
// conversions ("%.2f", "%.3f", "%g", ...) always follow the "C" conventions, "." as the decimal
// point, whatever the process locale is: QApplication sets the C library's locale from the
// environment, and a Russian desktop would otherwise get "12,003". The "'" flag (the locale's digit
// grouping) is not taken.
#pragma once

#include <string>

namespace kvn {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kvn
