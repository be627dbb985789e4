#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/new_file.h"

namespace kvn {

NewFileResult WriteNewFile(const std::string& path, std::span<const std::byte> bytes) {
  // The usual creation mode applies, less the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? NewFileResult::Exists : NewFileResult::Failed;
  bool written = true;
  while (written && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  written = written && ::fsync(fd) == 0;
  // A write may only fail at close on some file systems, so the result counts.
  written = ::close(fd) == 0 && written;
  return written ? NewFileResult::Written : NewFileResult::Failed;
}

}  // namespace kvn
