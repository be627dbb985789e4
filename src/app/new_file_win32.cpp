/*
 * Creates a file only when nothing exists at the path, writes every byte, flushes it to disk and
 * closes it, and reports Written, Exists or Failed. A failure's Windows error goes to `why`
 * through ErrorOf, as a generic code where the run-time library maps it, so callers can compare it
 * with std::errc on every platform.
 */
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "app/new_file.h"

namespace kvn {

namespace {

// The portable error where the run-time library knows one, else the system's own number.
std::error_code ErrorOf(DWORD error) {
  const std::error_condition portable =
      std::system_category().default_error_condition(static_cast<int>(error));
  if (portable.category() == std::generic_category()) {
    return std::error_code(portable.value(), std::generic_category());
  }
  return std::error_code(static_cast<int>(error), std::system_category());
}

}  // namespace

NewFileResult WriteNewFile(const std::string& path, std::span<const std::byte> bytes,
                           std::error_code& why) {
  // The path is converted the way std::filesystem converts it everywhere else in the tool.
  const std::filesystem::path name(path);
  // CREATE_NEW fails with an "exists" error rather than opening a file already there, so an
  // existing file is never truncated.
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFileResult::Exists;
    why = ErrorOf(error);
    return NewFileResult::Failed;
  }
  bool written = true;
  while (written && !bytes.empty()) {
    DWORD n = 0;
    // WriteFile may take fewer bytes than asked, so the loop resumes from the rest; a call that
    // reports zero bytes counts as a failure rather than looping forever.
    written = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n > 0;
    if (written) bytes = bytes.subspan(n);
  }
  written = written && ::FlushFileBuffers(file);
  // The error is taken before CloseHandle, which would overwrite the last error.
  const DWORD error = written ? ERROR_SUCCESS : ::GetLastError();
  // CloseHandle comes first in the condition so the handle is closed even after a failed write.
  written = ::CloseHandle(file) && written;
  if (written) return NewFileResult::Written;
  // When only the close failed, `error` is ERROR_SUCCESS and the close's own error is read
  // instead.
  why = ErrorOf(error != ERROR_SUCCESS ? error : ::GetLastError());
  return NewFileResult::Failed;
}

}  // namespace kvn
