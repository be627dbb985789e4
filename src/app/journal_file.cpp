/*
 * Works out where the journal lives from the environment and moves records into and out of it.
 * Appending first makes the folder, then hands one formatted line to the platform's AppendToFile.
 * Reading walks the file line by line, keeping each line that ParseJournalLine accepts and
 * counting the rest.
 */
#include "app/journal_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kvn {

std::string JournalPathFrom(std::string_view xdgStateHome, std::string_view home) {
  namespace fs = std::filesystem;
  // The base directory rule: a relative XDG_STATE_HOME is ignored.
  if (!xdgStateHome.empty() && xdgStateHome.front() == '/') {
    return (fs::path(xdgStateHome) / kJournalFolder / kJournalFileName).generic_string();
  }
  if (home.empty()) return {};
  return (fs::path(home) / ".local" / "state" / kJournalFolder / kJournalFileName).generic_string();
}

std::string WindowsJournalPathFrom(std::string_view localAppData) {
  if (localAppData.empty()) return {};
  std::string path(localAppData);
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path + kJournalFolder + "\\" + kJournalFileName;
}

std::string DefaultJournalPath() {
  const auto variable = [](const char* name) -> std::string_view {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  };
#ifdef _WIN32
  return WindowsJournalPathFrom(variable("LOCALAPPDATA"));
#else
  return JournalPathFrom(variable("XDG_STATE_HOME"), variable("HOME"));
#endif
}

std::error_code AppendJournalRecord(const std::string& path, const JournalRecord& record) {
  // An empty path, when the environment gave nothing usable, is reported as a missing file and
  // nothing is written.
  if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (error) return error;
  return AppendToFile(path, JournalLine(record));
}

JournalContents ReadJournal(const std::string& path) {
  JournalContents contents;
  std::error_code error;
  // exists sets error only when the file's state cannot be learned, so a missing file returns no
  // records and no error.
  if (!std::filesystem::exists(path, error)) {
    contents.error = error;
    return contents;
  }
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) {
    contents.error = std::make_error_code(std::errc::permission_denied);
    return contents;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines, including a lone carriage return left by CRLF endings, count neither as records
    // nor as unreadable.
    if (line.empty() || line == "\r") continue;
    if (auto record = ParseJournalLine(line)) {
      contents.records.push_back(std::move(*record));
    } else {
      ++contents.unreadableLines;
    }
  }
  // Only bad() counts here, because the failbit that getline sets at the end of the file is
  // normal.
  if (in.bad()) contents.error = std::make_error_code(std::errc::io_error);
  return contents;
}

}  // namespace kvn
