#include "kvnctl/note_argument.h"

namespace kvn::cli {

// POSIX arguments are the bytes the shell passed, UTF-8 on every desktop in use.
std::string NoteArgument(const std::string& parsed) { return parsed; }

}  // namespace kvn::cli
