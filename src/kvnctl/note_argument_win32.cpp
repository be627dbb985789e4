#include <windows.h>
#include <shellapi.h>

#include <string_view>

#include "kvnctl/note_argument.h"

namespace kvn::cli {
namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace

// The last "--note TEXT" or "--note=TEXT" of the wide command line, as the parser takes the last.
std::string NoteArgument(const std::string& parsed) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return parsed;
  std::string note = parsed;
  for (int i = 1; i < count; ++i) {
    const std::wstring_view argument(arguments[i]);
    if (argument == L"--note" && i + 1 < count) {
      note = Utf8(arguments[++i]);
    } else if (argument.starts_with(L"--note=")) {
      note = Utf8(arguments[i] + 7);
    }
  }
  LocalFree(arguments);
  return note;
}

}  // namespace kvn::cli
