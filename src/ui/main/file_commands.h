// The main window's File and help commands: parameter files chosen in the platform's file
// dialogs, and the operating manual opened in the desktop's viewer.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/messages.h"
#include "link/link_state.h"

namespace kvn {

class FileCommands {
 public:
  FileCommands(QWidget* owner, LinkState& state, MessageSink& messages)
      : owner_(owner), state_(state), messages_(messages) {}

  // Asks for a file, makes it the current parameter file and loads it; true when the state now
  // holds the file's values. A path longer than the file's name field is neither loaded nor kept,
  // and a file that fails to load does not become the current one. A set that fails the
  // plausibility check is loaded only when the user says so, after a question that lists the
  // fields.
  bool Open();
  // Writes the current parameter file.
  void Save();
  // Asks for a name and, when a file of that name exists, whether to replace it; then saves there.
  void SaveAs();
  // Opens the manual in the desktop's viewer; when it is nowhere to be found, or nothing opens it,
  // a message says where it was looked for.
  void OpenManual();

  // Where the manual is looked for, in order: the current folder as it is now, then the
  // installed documentation folder beside the program's folder.
  static QStringList ManualSearchPaths();
  // The first of those that exists; empty when there is none.
  static QString ManualPath();

 private:
  QWidget* owner_;
  LinkState& state_;
  MessageSink& messages_;
};

}  // namespace kvn
