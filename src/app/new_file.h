// Writing a file that must not exist yet, flushed to the disk before it is closed, so that a file
// renamed into place afterwards never exposes bytes still in the cache. One implementation per
// platform (new_file_posix.cpp, new_file_win32.cpp), chosen by the build.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <system_error>

namespace kvn {

enum class NewFileResult {
  Written,
  Exists,  // a file of that name is already there: nothing was touched
  Failed,  // the file may have been created and must then be removed by the caller
};

// `why` tells what went wrong when the result is Failed.
NewFileResult WriteNewFile(const std::string& path, std::span<const std::byte> bytes,
                           std::error_code& why);

}  // namespace kvn
