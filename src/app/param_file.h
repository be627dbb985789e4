// The parameter file (*.sav): the connection settings and the window copies of the calibration,
// settings and regulation blocks, 452 bytes without header or checksum. Both operations work on the
// file named by paramFilePath and report through the message sink.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/messages.h"
#include "link/link_state.h"
#include "present/param_compare.h"

namespace kvn {

inline constexpr std::size_t kParamFileSize = 452;

// Whether a path fits the file's 260-byte name field with its terminating zero. A name is stored
// whole or not at all: cutting it would save a name that names another file.
bool ParamFilePathFits(std::string_view path);

// Copies the file into the state. A missing file is created from the current state instead.
// paramFilePath keeps the path that was opened: the name stored in the file is ignored, so a file
// never decides where a later Save writes. False when nothing was read or created; the state is
// then unchanged.
bool LoadParameters(LinkState& state, MessageSink& messages);

// Makes `path` the current parameter file and loads it; should that fail, paramFilePath stays what
// it was, so a later Save never overwrites the file that failed to open.
bool OpenParameterFile(LinkState& state, const std::string& path, MessageSink& messages);
// The same, but the set read is shown to `accept` first, in a state of its own, and replaces the
// current one only when `accept` agrees; false when it does not.
bool OpenParameterFile(LinkState& state, const std::string& path, MessageSink& messages,
                       const std::function<bool(const LinkState& loaded)>& accept);

// The quiet forms, for callers that word their own messages (kvnctl).
enum class FileFault { None, Missing, CannotRead, WrongLength };
struct FileOutcome {
  FileFault fault;
  std::error_code error;  // why reading failed
  std::size_t length;     // of a file that was opened
};
// Reads an existing file into the state; the state is unchanged unless the outcome is None.
// paramFilePath is left alone, and a missing file is not created.
FileOutcome ReadParameterFile(const std::string& path, LinkState& state);
// The same into a parameter set of its own, for comparing; `set` is unchanged unless the outcome
// is None.
FileOutcome ReadParameterFile(const std::string& path, ParameterSet& set);
// The connection fields and the window copies of the three blocks.
ParameterSet ParameterSetOf(const LinkState& state);
// The window's message for a file that could not be read: "Ошибка! Некорректная длина файла: ...".
std::string FileFaultText(FileFault fault, const std::string& path);
// Writes the state to paramFilePath like SaveParameters; empty, or why it failed.
std::error_code SaveParameterFile(const LinkState& state);

// Writes the state to paramFilePath through a temporary file renamed over it, so the target is
// either the complete new file or left as it was.
void SaveParameters(const LinkState& state, MessageSink& messages);

}  // namespace kvn
