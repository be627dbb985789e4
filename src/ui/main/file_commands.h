// The main window's File and help commands: parameter files chosen in the platform's file
// dialogs, and the operating manual opened in the desktop's viewer.
#pragma once

#include <QString>
#include <QWidget>

#include "app/messages.h"
#include "link/link_state.h"

namespace kvn {

class FileCommands {
 public:
  FileCommands(QWidget* owner, LinkState& state, MessageSink& messages)
      : owner_(owner), state_(state), messages_(messages) {}

  // Asks for a file, makes it the current parameter file and loads it; true when the state now
  // holds the file's values. A path longer than the file's name field is neither loaded nor kept.
  bool Open();
  // Writes the current parameter file.
  void Save();
  // Asks for a name (an existing file is replaced without a question), then saves there.
  void SaveAs();
  // Opens the manual found first among ManualPlaces; nothing is reported if it is missing.
  void OpenManual();

  // The manual's path: the first of its places that holds it, else its place in the current folder.
  static QString ManualPath();

 private:
  QWidget* owner_;
  LinkState& state_;
  MessageSink& messages_;
};

}  // namespace kvn
