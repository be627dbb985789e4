#include <windows.h>

#include <filesystem>

#include "app/journal_file.h"

namespace kvn {

namespace {

// The portable error where the run-time library knows one, else the system's own number.
std::error_code ErrorOf(DWORD error) {
  const std::error_condition portable = std::system_category().default_error_condition(static_cast<int>(error));
  if (portable.category() == std::generic_category()) return std::error_code(portable.value(), std::generic_category());
  return std::error_code(static_cast<int>(error), std::system_category());
}

}  // namespace

// FILE_APPEND_DATA without FILE_WRITE_DATA makes every WriteFile land at the end of the file. Not
// every implementation makes two writers' appends one step each (wine seeks, then writes), so the
// writers also take turns through an exclusive lock of a byte far beyond any data; read access
// is what the lock asks of the handle.
std::error_code AppendToFile(const std::string& path, std::string_view bytes) {
  const std::filesystem::path name(path);
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrorOf(::GetLastError());
  OVERLAPPED turn{};
  turn.Offset = 0xFFFFFFFE;
  turn.OffsetHigh = 0x7FFFFFFF;
  const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
  DWORD written = 0;
  const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
  if (locked) ::UnlockFileEx(file, 0, 1, 0, &turn);
  ::CloseHandle(file);
  if (ok) return {};
  return ErrorOf(error != ERROR_SUCCESS ? error : ERROR_DISK_FULL);
}

}  // namespace kvn
