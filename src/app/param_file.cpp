#include "app/param_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/new_file.h"

namespace kvn {
namespace {

namespace fs = std::filesystem;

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
struct FileRecord {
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
std::array<std::span<std::byte>, 4> Pieces(FileRecord& set) {
  return {BytesOf(set.connection), BytesOf(set.calibration), BytesOf(set.settings),
          BytesOf(set.regulation)};
}

bool ReadPieces(std::istream& in, FileRecord& set) {
  for (const auto piece : Pieces(set)) {
    if (!in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()))) {
      return false;
    }
  }
  return true;
}

// The file's 452 bytes: its four pieces one after the other.
std::array<std::byte, kParamFileSize> FileBytes(FileRecord& set) {
  std::array<std::byte, kParamFileSize> bytes{};
  auto at = bytes.begin();
  for (const auto piece : Pieces(set)) at = std::copy(piece.begin(), piece.end(), at);
  return bytes;
}

void Show(MessageSink& messages, std::string_view text, const std::string& path) {
  messages.showMessage(std::string(text) + path);
}


FileRecord Collect(const LinkState& state) {
  FileRecord set;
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
void Apply(const FileRecord& set, LinkState& state) {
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
// is followed to it), whose permissions the replacement keeps.
struct SaveTarget {
  fs::path path;
  std::optional<fs::perms> permissions;
};

// The system's last error, or `otherwise` when the failing step left none.
std::error_code LastError(std::errc otherwise) {
  return errno != 0 ? std::error_code(errno, std::generic_category())
                    : std::make_error_code(otherwise);
}

std::optional<SaveTarget> FindSaveTarget(const std::string& path, std::error_code& why) {
  const fs::file_status status = fs::status(path, why);
  if (status.type() == fs::file_type::not_found) {
    why.clear();
    return SaveTarget{path, std::nullopt};
  }
  if (why) return std::nullopt;
  if (status.type() != fs::file_type::regular) {
    why = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  // Root opens a read-only file for writing all the same: the file's mode decides.
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    why = std::make_error_code(std::errc::permission_denied);
    return std::nullopt;
  }
  // Opened for appending: only asks whether writing is allowed, the content stays.
  errno = 0;
  if (!std::ofstream(fs::path(path), std::ios::binary | std::ios::app)) {
    why = LastError(std::errc::permission_denied);
    return std::nullopt;
  }
  fs::path resolved = fs::canonical(path, why);
  if (why) return std::nullopt;
  return SaveTarget{std::move(resolved), status.permissions()};
}

// A fresh file beside the target, so the final rename stays within one file system.
std::optional<fs::path> WriteFileBeside(const fs::path& target, std::span<const std::byte> bytes,
                                        std::error_code& why) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    fs::path temp = target;
    temp += ".tmp" + std::to_string(attempt);
    switch (WriteNewFile(temp.string(), bytes, why)) {
      case NewFileResult::Written: return temp;
      case NewFileResult::Exists: continue;
      case NewFileResult::Failed: {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return std::nullopt;
      }
    }
  }
  why = std::make_error_code(std::errc::file_exists);
  return std::nullopt;
}

// Empty when the file has been replaced, else the error of the step that failed.
std::error_code WriteParameterFile(const LinkState& state) {
  if (!ParamFilePathFits(state.paramFilePath)) {
    return std::make_error_code(std::errc::filename_too_long);
  }
  std::error_code error;
  const std::optional<SaveTarget> target = FindSaveTarget(state.paramFilePath, error);
  if (!target) return error;
  FileRecord set = Collect(state);
  const std::optional<fs::path> temp = WriteFileBeside(target->path, FileBytes(set), error);
  if (!temp) return error;
  if (target->permissions) {
    fs::permissions(*temp, *target->permissions, fs::perm_options::replace, error);
  }
  if (!error) fs::rename(*temp, target->path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(*temp, ignored);
  }
  return error;
}

bool CreateMissingFile(const LinkState& state, MessageSink& messages, const std::string& path) {
  if (!WriteParameterFile(state)) return true;
  Show(messages, kCreateError, path);
  return false;
}

// Reads an existing file into `set`; never creates one.
FileOutcome ReadFileRecord(const std::string& path, FileRecord& set) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    return {FileFault::Missing, std::make_error_code(std::errc::no_such_file_or_directory), 0};
  }
  if (error) return {FileFault::CannotRead, error, 0};
  // No file (a folder, or a FIFO that would stall the window): neither replaced nor read.
  if (status.type() != fs::file_type::regular) {
    return {FileFault::CannotRead, std::make_error_code(std::errc::invalid_argument), 0};
  }
  errno = 0;
  std::ifstream file(fs::path(path), std::ios::binary);
  if (!file) return {FileFault::CannotRead, LastError(std::errc::permission_denied), 0};
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return {FileFault::CannotRead, error, 0};
  const auto length = static_cast<std::size_t>(size);
  if (length != kParamFileSize) return {FileFault::WrongLength, {}, length};
  errno = 0;
  if (!ReadPieces(file, set)) return {FileFault::CannotRead, LastError(std::errc::io_error), length};
  return {FileFault::None, {}, length};
}

}  // namespace

bool ParamFilePathFits(std::string_view path) {
  return !path.empty() && path.size() < sizeof(ConnectionRecord::name) &&
         path.find('\0') == std::string_view::npos;
}

FileOutcome ReadParameterFile(const std::string& path, LinkState& state) {
  FileRecord set;
  const FileOutcome outcome = ReadFileRecord(path, set);
  if (outcome.fault == FileFault::None) Apply(set, state);
  return outcome;
}

FileOutcome ReadParameterFile(const std::string& path, ParameterSet& set) {
  FileRecord record;
  const FileOutcome outcome = ReadFileRecord(path, record);
  if (outcome.fault != FileFault::None) return outcome;
  LinkState loaded;
  Apply(record, loaded);
  set = ParameterSetOf(loaded);
  return outcome;
}

ParameterSet ParameterSetOf(const LinkState& state) {
  ParameterSet set;
  set.deviceAddress = state.deviceAddress.load();
  set.portNumber = state.portNumber.load();
  set.baudIndex = state.baudIndex.load();
  set.pollInterval = state.pollInterval.load();
  set.calibration = state.calibrationCopy;
  set.settings = state.settingsCopy;
  set.regulation = state.regulationCopy;
  return set;
}

std::string FileFaultText(FileFault fault, const std::string& path) {
  switch (fault) {
    case FileFault::None: break;
    case FileFault::Missing:
    case FileFault::CannotRead: return std::string(kReadError) + path;
    case FileFault::WrongLength: return std::string(kLengthError) + path;
  }
  return {};
}

std::error_code SaveParameterFile(const LinkState& state) { return WriteParameterFile(state); }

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

bool OpenParameterFile(LinkState& state, const std::string& path, MessageSink& messages,
                       const std::function<bool(const LinkState& loaded)>& accept) {
  FileRecord set;
  if (ReadFileRecord(path, set).fault != FileFault::None) {
    return OpenParameterFile(state, path, messages);  // reports the fault, or creates the file
  }
  LinkState loaded;
  Apply(set, loaded);
  if (!accept(loaded)) return false;
  Apply(set, state);
  state.paramFilePath = path;
  return true;
}

void SaveParameters(const LinkState& state, MessageSink& messages) {
  const std::string path = state.paramFilePath;
  if (WriteParameterFile(state)) Show(messages, kCreateError, path);
}

}  // namespace kvn
