// Where the journal of controller changes lives, and how records get into it and out of it. The
// file is only ever appended to, one whole record per write, so two programs that record at once
// never tear each other's lines; nothing in the tool truncates or rewrites it.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/journal_record.h"

namespace kvn {

inline constexpr const char* kJournalFolder = "kvn5412ds";
inline constexpr const char* kJournalFileName = "journal.jsonl";

// The journal's path from the environment's values (empty when unset), by the rule of the system
// the tool runs on: $XDG_STATE_HOME/kvn5412ds/journal.jsonl, else
// $HOME/.local/state/kvn5412ds/journal.jsonl; on Windows %LOCALAPPDATA%\kvn5412ds\journal.jsonl.
// Empty when none of them is set (a relative XDG_STATE_HOME counts as unset).
std::string JournalPathFrom(std::string_view xdgStateHome, std::string_view home);
std::string WindowsJournalPathFrom(std::string_view localAppData);
// The same from this process's environment.
std::string DefaultJournalPath();

// Appends bytes at the end of the file in one write, creating the file (not its folder) when
// missing. One implementation per platform (journal_append_posix.cpp, journal_append_win32.cpp).
std::error_code AppendToFile(const std::string& path, std::string_view bytes);

// Appends the record to the journal at path, making its folder first when missing.
std::error_code AppendJournalRecord(const std::string& path, const JournalRecord& record);

struct JournalContents {
  std::vector<JournalRecord> records;  // in the file's order, oldest first
  int unreadableLines = 0;             // lines that hold no record (a torn line, another format)
  std::error_code error;               // the file could not be read; a missing file is no error
};

JournalContents ReadJournal(const std::string& path);

}  // namespace kvn
