#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/new_file.h"

namespace kvn {

NewFileResult WriteNewFile(const std::string& path, std::span<const std::byte> bytes,
                           std::error_code& why) {
  const auto failed = [&why](int error) {
    why = std::error_code(error, std::generic_category());
    return NewFileResult::Failed;
  };
  // The usual creation mode applies, less the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? NewFileResult::Exists : failed(errno);
  int error = 0;
  while (error == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n == 0) error = EIO;  // a write that takes nothing leaves errno alone
    if (n > 0) bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // A write may only fail at close on some file systems, so the result counts.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? NewFileResult::Written : failed(error);
}

}  // namespace kvn
