#include "app/param_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kvn {
namespace {

constexpr std::string_view kCreateError = "Ошибка при создании файла: ";
constexpr std::string_view kLengthError = "Ошибка! Некорректная длина файла: ";
constexpr std::string_view kReadError = "Ошибка при чтении файла: ";

#pragma pack(push, 1)
// The file's first piece: the name it was saved under, then the connection fields.
struct ConnectionRecord {
  char name[260];  // zero-terminated
  std::uint8_t deviceAddress;
  std::uint8_t addressPad[3];
  std::int32_t portNumber;
  std::int32_t baudIndex;
  std::int32_t pollInterval;
};
#pragma pack(pop)

static_assert(sizeof(ConnectionRecord) == 276);
static_assert(offsetof(ConnectionRecord, deviceAddress) == 260);
static_assert(offsetof(ConnectionRecord, portNumber) == 264);
static_assert(offsetof(ConnectionRecord, baudIndex) == 268);
static_assert(offsetof(ConnectionRecord, pollInterval) == 272);

// The whole file, held in locals until it has been read completely.
struct ParameterSet {
  ConnectionRecord connection{};
  CalibrationBlock calibration{};
  SettingsBlock settings{};
  RegulationBlock regulation{};
};

static_assert(sizeof(ConnectionRecord) + sizeof(CalibrationBlock) + sizeof(SettingsBlock) +
                  sizeof(RegulationBlock) ==
              kParamFileSize);

template <typename T>
std::span<std::byte> BytesOf(T& record) {
  return std::as_writable_bytes(std::span(&record, 1));
}

// The four pieces in the order the file holds them.
std::array<std::span<std::byte>, 4> Pieces(ParameterSet& set) {
  return {BytesOf(set.connection), BytesOf(set.calibration), BytesOf(set.settings),
          BytesOf(set.regulation)};
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // A write may only fail at close on some file systems, so the result counts.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

bool ReadExactly(int fd, std::span<std::byte> piece) {
  while (!piece.empty()) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    piece = piece.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool WriteAll(int fd, std::span<const std::byte> piece) {
  while (!piece.empty()) {
    const ssize_t n = ::write(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    piece = piece.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReadPieces(int fd, ParameterSet& set) {
  for (const auto piece : Pieces(set)) {
    if (!ReadExactly(fd, piece)) return false;
  }
  return true;
}

bool WritePieces(int fd, ParameterSet& set) {
  for (const auto piece : Pieces(set)) {
    if (!WriteAll(fd, piece)) return false;
  }
  return true;
}

void Show(MessageSink& messages, std::string_view text, const std::string& path) {
  messages.showMessage(std::string(text) + path);
}


ParameterSet Collect(const LinkState& state) {
  ParameterSet set;
  ConnectionRecord& connection = set.connection;
  state.paramFilePath.copy(connection.name, sizeof connection.name - 1);
  connection.deviceAddress = state.deviceAddress.load();
  std::copy(state.addressPad.begin(), state.addressPad.end(), connection.addressPad);
  connection.portNumber = state.portNumber.load();
  connection.baudIndex = state.baudIndex.load();
  connection.pollInterval = state.pollInterval.load();
  set.calibration = state.calibrationCopy;
  set.settings = state.settingsCopy;
  set.regulation = state.regulationCopy;
  return set;
}

// Each field the engine reads is stored as one whole value. paramFilePath is left alone: it names
// the file that was opened, whatever name the file holds.
void Apply(const ParameterSet& set, LinkState& state) {
  const ConnectionRecord& connection = set.connection;
  state.deviceAddress.store(connection.deviceAddress);
  std::copy(std::begin(connection.addressPad), std::end(connection.addressPad),
            state.addressPad.begin());
  state.portNumber.store(connection.portNumber);
  state.baudIndex.store(connection.baudIndex);
  state.pollInterval.store(connection.pollInterval);
  state.calibrationCopy = set.calibration;
  state.settingsCopy = set.settings;
  state.regulationCopy = set.regulation;
}

// Where a save lands: a new file, or an existing regular file that we may write (a symbolic link
// is followed to it), whose permission bits the replacement keeps.
struct SaveTarget {
  std::string path;
  std::optional<mode_t> mode;
};

std::optional<SaveTarget> FindSaveTarget(const std::string& path) {
  // Opened without O_TRUNC: only asks whether writing is allowed, the content stays.
  const FileDescriptor existing(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!existing.valid()) {
    if (errno == ENOENT) return SaveTarget{path, std::nullopt};
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(existing.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Root opens a read-only file for writing all the same: the file's mode decides.
  std::error_code error;
  const auto permissions = std::filesystem::status(path, error).permissions();
  if (error || (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
    return std::nullopt;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  SaveTarget target{resolved, info.st_mode & 07777};
  std::free(resolved);
  return target;
}

// A fresh file beside the target, so the final rename stays within one file system. The usual
// creation mode applies to it, less the umask.
FileDescriptor CreateFileBeside(const std::string& target, std::string& tempPath) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    tempPath = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return FileDescriptor(fd);
  }
  return FileDescriptor(-1);
}

// 0 when the file has been replaced, else the system's error number of the step that failed.
int WriteParameterFile(const LinkState& state) {
  if (!ParamFilePathFits(state.paramFilePath)) return ENAMETOOLONG;
  errno = 0;
  const std::optional<SaveTarget> target = FindSaveTarget(state.paramFilePath);
  // Refused for its mode, or not a regular file, without an error of the system.
  if (!target) return errno != 0 ? errno : EACCES;
  std::string tempPath;
  FileDescriptor temp = CreateFileBeside(target->path, tempPath);
  if (!temp.valid()) return errno;
  ParameterSet set = Collect(state);
  const bool replaced = (!target->mode || ::fchmod(temp.get(), *target->mode) == 0) &&
                        WritePieces(temp.get(), set) && ::fsync(temp.get()) == 0 &&
                        temp.Close() && ::rename(tempPath.c_str(), target->path.c_str()) == 0;
  if (replaced) return 0;
  const int error = errno != 0 ? errno : EIO;  // a short write leaves errno alone
  ::unlink(tempPath.c_str());
  return error;
}

bool CreateMissingFile(const LinkState& state, MessageSink& messages, const std::string& path) {
  if (WriteParameterFile(state) == 0) return true;
  Show(messages, kCreateError, path);
  return false;
}

// Reads an existing file into `set`; never creates one.
FileOutcome ReadParameterSet(const std::string& path, ParameterSet& set) {
  // O_NONBLOCK keeps a FIFO of that name from stalling the window; regular files ignore it.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    const int error = errno;
    return {error == ENOENT || error == ENOTDIR ? FileFault::Missing : FileFault::CannotRead, error, 0};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return {FileFault::CannotRead, errno, 0};
  if (!S_ISREG(info.st_mode)) return {FileFault::CannotRead, EINVAL, 0};
  const auto length = static_cast<std::size_t>(info.st_size);
  if (length != kParamFileSize) return {FileFault::WrongLength, 0, length};
  errno = 0;
  if (!ReadPieces(file.get(), set)) return {FileFault::CannotRead, errno != 0 ? errno : EIO, length};
  return {FileFault::None, 0, length};
}

}  // namespace

bool ParamFilePathFits(std::string_view path) {
  return !path.empty() && path.size() < sizeof(ConnectionRecord::name) &&
         path.find('\0') == std::string_view::npos;
}

FileOutcome ReadParameterFile(const std::string& path, LinkState& state) {
  ParameterSet set;
  const FileOutcome outcome = ReadParameterSet(path, set);
  if (outcome.fault == FileFault::None) Apply(set, state);
  return outcome;
}

int SaveParameterFile(const LinkState& state) { return WriteParameterFile(state); }

bool LoadParameters(LinkState& state, MessageSink& messages) {
  const std::string path = state.paramFilePath;
  const FileOutcome outcome = ReadParameterFile(path, state);
  switch (outcome.fault) {
    case FileFault::None: return true;
    case FileFault::Missing: return CreateMissingFile(state, messages, path);
    // It exists but cannot be read: neither replaced nor truncated.
    case FileFault::CannotRead: Show(messages, kReadError, path); break;
    case FileFault::WrongLength: Show(messages, kLengthError, path); break;
  }
  return false;
}

bool OpenParameterFile(LinkState& state, const std::string& path, MessageSink& messages) {
  std::string previous = std::exchange(state.paramFilePath, path);
  const bool loaded = LoadParameters(state, messages);
  if (!loaded) state.paramFilePath = std::move(previous);
  return loaded;
}

void SaveParameters(const LinkState& state, MessageSink& messages) {
  const std::string path = state.paramFilePath;
  if (WriteParameterFile(state) != 0) Show(messages, kCreateError, path);
}

}  // namespace kvn
