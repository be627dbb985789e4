#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/journal_file.h"

namespace kvn {

// O_APPEND puts every write at the end as one step, so records of two writers never interleave
// within a line; a record goes out in one write() and is handed to the system before this returns.
std::error_code AppendToFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::error_code(errno, std::generic_category());
  int error = 0;
  ssize_t n = 0;
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) error = errno;
  // A short write (a full disk) leaves a torn line that readers skip; it is reported.
  if (n >= 0 && static_cast<std::size_t>(n) != bytes.size()) error = ENOSPC;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

}  // namespace kvn
