// One file that a fuzz target rewrites with every input: the readers under test take a path, not
// bytes. It is made once per process and removed at exit. It lives in /dev/shm where there is one:
// on a disk-backed /tmp every input costs a file-system write and the run is many times slower.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kvn::fuzz {

class ScratchFile {
 public:
  ScratchFile() {
    const char* folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(folder) + "/kvn-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    ::close(fd);
    path_ = pattern;
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Replaces the file's content with the input, byte for byte.
  void Write(const std::uint8_t* data, std::size_t size) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kvn::fuzz
