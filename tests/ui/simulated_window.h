// A main window talking to its own simulated controller over a pseudo-terminal, with its own
// LinkState and its messages recorded instead of shown.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "app/messages.h"
#include "link/blocks.h"
#include "link/link_state.h"
#include "sim/simulator.h"
#include "ui/main/pmx_dlg.h"
#include "ui/main/report_list.h"

namespace kvn::test {

class RecordingSink : public MessageSink {
 public:
  void showMessage(const std::string& text) override { texts.push_back(text); }
  bool askOkCancel(const std::string& text) override {
    questions.push_back(text);
    return answerOk;
  }
  bool askYesNo(const std::string& text, const std::string& yes, const std::string& no) override {
    choices.push_back(text + " [" + yes + " / " + no + "]");
    return answerOk;
  }
  std::vector<std::string> texts;
  std::vector<std::string> questions;
  std::vector<std::string> choices;  // two-answer questions, with their answers
  bool answerOk = true;  // the answer to every question
};

// Catches what the window asks the desktop to open, so no viewer starts.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  UrlRecorder();
  ~UrlRecorder() override;
  std::vector<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls.push_back(url); }
};

class SimulatedWindow {
 public:
  explicit SimulatedWindow(const sim::SimOptions& options = {});
  ~SimulatedWindow();

  // Starts the simulator and makes it COM1; false if the pty could not be made.
  bool startController();
  // Creates the window, which starts its engine on COM<state.portNumber>.
  void openWindow();

  QLabel* label(const char* name) const;
  QLineEdit* edit(const char* name) const;
  ReportList* list(const char* name) const;
  QString cell(const char* listName, int row, int column) const;
  // A menu item of the window, by its text.
  QAction* menuItem(const QString& text) const;
  // The command names of the requests the controller has seen, from entry `from` on.
  std::vector<std::string> requestsSince(std::size_t from) const;

  LinkState state;
  RecordingSink messages;
  UrlRecorder desktop;
  sim::Simulator controller;
  std::unique_ptr<CPMXDlg> window;
  // Link results in the order the window handled them.
  std::vector<std::pair<int, int>> handled;
};

// A block as the controller holds it: wire byte order, the spare register included.
std::vector<std::uint8_t> WireImage(BlockKind kind, const void* block);

bool HasColours(const QLabel* label, QColor text, QColor background);

// Types `text` into an edit over what it holds, key by key, as a user does.
void TypeInto(QLineEdit* edit, const QString& text);
// Opens the box's list and picks `item` with the mouse, as a user does; the list closes.
void PickWithMouse(QComboBox* box, int item);
// Opens the box's list, moves to `item` with the arrow keys and takes it with Enter.
void PickWithKeys(QComboBox* box, int item);

}  // namespace kvn::test
