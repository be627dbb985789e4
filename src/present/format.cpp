#include "present/format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace kvn {
namespace {

// One conversion of the format: flags, width, precision (-1: none), length modifier, conversion.
struct Conversion {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
  std::string length;
  char kind = '\0';
};

// The arguments travel in a struct so that helpers can take them by pointer and the caller keeps
// using them afterwards.
struct Arguments {
  va_list list;
};

int ReadNumber(const char*& p) {
  int value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  return value;
}

// Reads the conversion that starts behind a '%' and moves p past it.
Conversion ReadConversion(const char*& p, Arguments& args) {
  Conversion c;
  for (;; ++p) {
    if (*p == '-') c.left = true;
    else if (*p == '+') c.plus = true;
    else if (*p == ' ') c.space = true;
    else if (*p == '#') c.alternate = true;
    else if (*p == '0') c.zero = true;
    else break;
  }
  if (*p == '*') {
    ++p;
    c.width = va_arg(args.list, int);
    if (c.width < 0) c.left = true, c.width = -c.width;
  } else {
    c.width = ReadNumber(p);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      ++p;
      c.precision = std::max(va_arg(args.list, int), -1);
    } else {
      c.precision = ReadNumber(p);
    }
  }
  while (*p != '\0' && std::strchr("hljztL", *p) != nullptr) c.length += *p++;
  if (*p != '\0') c.kind = *p++;
  return c;
}

bool IsFloating(char kind) { return kind != '\0' && std::strchr("fFeEgGaA", kind) != nullptr; }

// A libstdc++ without a per-thread locale (mingw-w64's) formats a long double through the C
// library, which writes the process locale's decimal point: the "." is put back.
void RestoreDotRadix(std::string& text) {
  const std::string_view point = std::localeconv()->decimal_point;
  if (point.empty() || point == ".") return;
  if (const std::size_t at = text.find(point); at != std::string::npos) text.replace(at, point.size(), ".");
}

// std::to_chars does not look at a locale (but see RestoreDotRadix); the buffer grows until the
// number fits.
template <typename T, typename... Precision>
std::string Chars(T value, std::chars_format format, Precision... precision) {
  std::string text(64, '\0');
  for (;;) {
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, format, precision...);
    if (error == std::errc()) {
      text.resize(static_cast<std::size_t>(end - text.data()));
      if constexpr (std::is_same_v<T, long double>) RestoreDotRadix(text);
      return text;
    }
    text.resize(text.size() * 2);
  }
}

void StripTrailingZeros(std::string& text) {
  const std::size_t exponent = std::min(text.find('e'), text.size());
  if (text.find('.') >= exponent) return;
  std::size_t keep = exponent;
  while (text[keep - 1] == '0') --keep;
  if (text[keep - 1] == '.') --keep;
  text.erase(keep, exponent - keep);
}

// "%g": the exponent that "%e" would show decides between fixed and scientific notation.
template <typename T>
std::string General(T magnitude, int precision, bool alternate) {
  const int digits = precision == 0 ? 1 : precision;
  std::string text = Chars(magnitude, std::chars_format::scientific, digits - 1);
  const std::size_t e = text.find('e');
  const char* exponentStart = text.data() + e + 1;
  if (*exponentStart == '+') ++exponentStart;
  int exponent = 0;
  std::from_chars(exponentStart, text.data() + text.size(), exponent);
  if (exponent < digits && exponent >= -4) {
    text = Chars(magnitude, std::chars_format::fixed, digits - 1 - exponent);
  }
  if (!alternate) StripTrailingZeros(text);
  return text;
}

template <typename T>
std::string FiniteBody(T magnitude, char kind, int precision, bool alternate) {
  const int digits = precision < 0 ? 6 : precision;
  std::string text;
  switch (kind) {
    case 'f': text = Chars(magnitude, std::chars_format::fixed, digits); break;
    case 'e': text = Chars(magnitude, std::chars_format::scientific, digits); break;
    case 'g': text = General(magnitude, digits, alternate); break;
    default:  // 'a': without a precision, as many hexadecimal digits as the value needs
      text = precision < 0 ? Chars(magnitude, std::chars_format::hex)
                           : Chars(magnitude, std::chars_format::hex, precision);
      break;
  }
  if (alternate && text.find('.') == std::string::npos) {
    text.insert(std::min(text.find_first_of("ep"), text.size()), 1, '.');
  }
  return text;
}

template <typename T>
std::string FloatingText(T value, const Conversion& c) {
  const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(c.kind)));
  const bool finite = std::isfinite(value);
  const std::string sign = std::signbit(value) ? "-" : c.plus ? "+" : c.space ? " " : "";
  std::string prefix = kind == 'a' && finite ? "0x" : "";
  std::string body = !finite ? (std::isnan(value) ? "nan" : "inf")
                             : FiniteBody(std::fabs(value), kind, c.precision, c.alternate);
  if (std::isupper(static_cast<unsigned char>(c.kind))) {
    for (std::string* part : {&prefix, &body}) {
      for (char& ch : *part) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
  }
  const std::size_t shown = sign.size() + prefix.size() + body.size();
  const std::size_t fill = c.width > 0 && static_cast<std::size_t>(c.width) > shown
                               ? static_cast<std::size_t>(c.width) - shown
                               : 0;
  if (c.left) return sign + prefix + body + std::string(fill, ' ');
  if (c.zero && finite) return sign + prefix + std::string(fill, '0') + body;
  return std::string(fill, ' ') + sign + prefix + body;
}

template <typename T>
std::string CText(const std::string& conversion, T value) {
  // Nearly every conversion fits a small buffer: one call to the C library instead of two. The
  // lists' readings are formatted anew at every status read.
  std::array<char, 64> buffer;
  const int length = std::snprintf(buffer.data(), buffer.size(), conversion.c_str(), value);
  if (length <= 0) return {};
  if (static_cast<std::size_t>(length) < buffer.size()) {
    return std::string(buffer.data(), static_cast<std::size_t>(length));
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, conversion.c_str(), value);
  return text;
}

// Integers, characters, strings and pointers have no locale-dependent form without the "'" flag,
// which is not taken: the C library formats them, one conversion at a time.
std::string OtherText(const Conversion& c, Arguments& args) {
  std::string conversion = "%";
  if (c.left) conversion += '-';
  if (c.plus) conversion += '+';
  if (c.space) conversion += ' ';
  if (c.alternate) conversion += '#';
  if (c.zero) conversion += '0';
  if (c.width > 0) conversion += std::to_string(c.width);
  if (c.precision >= 0) conversion += '.' + std::to_string(c.precision);
  conversion += c.length + c.kind;
  const std::string& l = c.length;
  switch (c.kind) {
    case 'd':
    case 'i':
      if (l == "l") return CText(conversion, va_arg(args.list, long));
      if (l == "ll") return CText(conversion, va_arg(args.list, long long));
      if (l == "j") return CText(conversion, va_arg(args.list, std::intmax_t));
      if (l == "z") return CText(conversion, va_arg(args.list, std::make_signed_t<std::size_t>));
      if (l == "t") return CText(conversion, va_arg(args.list, std::ptrdiff_t));
      return CText(conversion, va_arg(args.list, int));
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (l == "l") return CText(conversion, va_arg(args.list, unsigned long));
      if (l == "ll") return CText(conversion, va_arg(args.list, unsigned long long));
      if (l == "j") return CText(conversion, va_arg(args.list, std::uintmax_t));
      if (l == "z") return CText(conversion, va_arg(args.list, std::size_t));
      if (l == "t") return CText(conversion, va_arg(args.list, std::make_unsigned_t<std::ptrdiff_t>));
      return CText(conversion, va_arg(args.list, unsigned));
    case 'c': return CText(conversion, va_arg(args.list, int));
    case 's':
      if (l == "l") return CText(conversion, va_arg(args.list, const wchar_t*));
      return CText(conversion, va_arg(args.list, const char*));
    case 'p': return CText(conversion, va_arg(args.list, void*));
    default: return {};
  }
}

}  // namespace

std::string Sprintf(const char* format, ...) {
  Arguments args;
  va_start(args.list, format);
  std::string text;
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      text += *p++;
      continue;
    }
    ++p;
    const Conversion c = ReadConversion(p, args);
    if (c.kind == '%') {
      text += '%';
    } else if (IsFloating(c.kind)) {
      text += c.length == "L" ? FloatingText(va_arg(args.list, long double), c)
                              : FloatingText(va_arg(args.list, double), c);
    } else {
      text += OtherText(c, args);
    }
  }
  va_end(args.list);
  return text;
}

}  // namespace kvn
