/*
 * Turns a Win32 or Winsock error code into the system's message in UTF-8: FormatMessageW allocates
 * wide text, WideCharToMultiByte first measures and then fills the string, and LocalFree releases
 * the buffer.
 */
#include "link/system_text_win32.h"

#include <windows.h>

#include <algorithm>

namespace kvn {

std::string SystemText(unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(std::max(size, 0)));
    ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size, nullptr, nullptr);
  }
  ::LocalFree(buffer);
  // Trailing line breaks, periods and spaces are dropped; when nothing is left, or FormatMessageW
  // gave nothing, the text is "error" and the number.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  return text.empty() ? "error " + std::to_string(error) : text;
}

}  // namespace kvn
