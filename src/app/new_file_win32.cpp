#include <windows.h>

#include <filesystem>

#include "app/new_file.h"

namespace kvn {

NewFileResult WriteNewFile(const std::string& path, std::span<const std::byte> bytes) {
  // The path is converted the way std::filesystem converts it everywhere else in the tool.
  const std::filesystem::path name(path);
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFileResult::Exists
                                                                       : NewFileResult::Failed;
  }
  bool written = true;
  while (written && !bytes.empty()) {
    DWORD n = 0;
    written = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n > 0;
    if (written) bytes = bytes.subspan(n);
  }
  written = written && ::FlushFileBuffers(file);
  written = ::CloseHandle(file) && written;
  return written ? NewFileResult::Written : NewFileResult::Failed;
}

}  // namespace kvn
