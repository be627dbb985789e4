// The "Загрузка" page: a HEX file is chosen and loaded into the controller's flash by the flash
// loader, which places one flash command at a time; the engine's results come back to this page.
#pragma once

#include <QWidget>

#include "app/messages.h"
#include "hexload/flash_loader.h"
#include "link/link_state.h"
#include "ui/main/link_events.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kvn {

class DialogUnits;

class CLoadPage : public QWidget, private FlashObserver {
  Q_OBJECT

 public:
  CLoadPage(const DialogUnits& units, LinkState& state, MessageSink& messages, QWidget* parent = nullptr);
  ~CLoadPage() override;

  // Reads the file Browse has chosen; a rejected file is forgotten with its message.
  void ChooseFile(const QString& path);
  bool transferRunning() const { return loader_.running(); }
  const FlashLoader& loader() const { return loader_; }
  // The transfer ends with the result of the command on the line; nothing more is placed.
  void StopAfterCommandInProgress() { loader_.RequestStop(); }
  // The engine has stopped: no result of a transfer under way will come.
  void EngineStopped() { loader_.Abort(); }
  // The port did not open: a load is refused with the reason until the link starts again.
  void LinkFailed(const std::string& reason);
  void LinkStarted() { linkFailure_.clear(); }
  // A result the main window has handled: a version read after a load is shown here.
  void MainResultHandled(int code, int flag);

 signals:
  void transferRunningChanged(bool running);

 protected:
  bool event(QEvent* event) override;

 private:
  void Browse();
  void Load();
  void ShowResume();
  bool confirmStart(const std::string& question) override;
  void stepChanged(const FlashStep& step) override;
  void versionAfterLoad(const std::string& text) override;
  void phaseChanged(const std::string& label) override;
  void progressChanged(int position) override;
  void percentChanged(const std::string& text) override;
  void showMessage(const std::string& text) override;
  void transferRunning(bool running) override;

  LinkState& state_;
  MessageSink& messages_;
  LinkEventPoster poster_{this};
  FlashLoader loader_;
  std::string linkFailure_;  // why the port is not open; empty while the link runs

  QLineEdit* pathEdit_ = nullptr;
  QPushButton* browseButton_ = nullptr;
  QPushButton* loadButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* resumeButton_ = nullptr;
  QLabel* stepLabel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* percentLabel_ = nullptr;
  QLabel* phaseLabel_ = nullptr;
};

}  // namespace kvn
