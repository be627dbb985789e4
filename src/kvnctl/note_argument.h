// The report's --note text in UTF-8. On Windows the C runtime hands main() its arguments in the
// ANSI code page, which loses what that page cannot hold (Cyrillic on a Western system): the note
// is taken again from the wide command line there.
#pragma once

#include <string>

namespace kvn::cli {

// `parsed` is the note as the options parser got it; the same text in UTF-8 comes back.
std::string NoteArgument(const std::string& parsed);

}  // namespace kvn::cli
