// The parameter file (*.sav): the connection settings and the window copies of the calibration,
// settings and regulation blocks, 452 bytes without header or checksum. Both operations work on the
// file named by paramFilePath and report through the message sink.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/messages.h"
#include "link/link_state.h"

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

// Writes the state to paramFilePath through a temporary file renamed over it, so the target is
// either the complete new file or left as it was.
void SaveParameters(const LinkState& state, MessageSink& messages);

}  // namespace kvn
