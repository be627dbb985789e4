// The traffic monitor: a window of its own beside the main window, with the table of exchanges the
// engine performed and the link statistics. It owns the exchange log the engine records into and
// takes the records out on a timer of its own, so the engine never waits for it. Paused, the table
// stands still while the records go on into the statistics and wait for the table to go on.
#pragma once

#include <QWidget>
#include <cstdint>

#include "app/messages.h"
#include "link/exchange_log.h"
#include "link/link_state.h"
#include "link/link_statistics.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kvn {

class ExchangeTableModel;
class ExchangeTableView;
class StatisticsPanel;
class StatusLine;

class MonitorWindow : public QWidget {
  Q_OBJECT

 public:
  // Hands the log to the engine through state.exchangeLog at once, and takes it back when it goes.
  MonitorWindow(LinkState& state, MessageSink& messages, QWidget* parent = nullptr);
  ~MonitorWindow() override;

  // Takes what the log holds now; the timer calls it too.
  void DrainLog();
  // Write the rows shown as text or as a capture file; false (and a message) when the file could
  // not be written.
  // A name without an extension gets ".txt".
  bool SaveText(const QString& path);
  bool SaveCapture(const QString& path);

  const ExchangeTableModel& model() const { return *model_; }
  const LinkStatistics& statistics() const { return statistics_; }

 private:
  void BuildControls();
  void TogglePause(bool paused);
  void TakeRowCap();
  void ResetStatistics();
  void ShowStatus();
  void ChooseFile(const char* title, const char* filter, bool (MonitorWindow::*save)(const QString&));
  bool WriteFile(const QString& path, const std::string& bytes);

  LinkState& state_;
  MessageSink& messages_;
  ExchangeLog log_;
  LinkStatistics statistics_;
  ExchangeTableModel* model_;
  std::uint64_t shownDropped_ = 0;

  QTimer* drainTimer_ = nullptr;
  ExchangeTableView* table_ = nullptr;
  StatisticsPanel* statisticsPanel_ = nullptr;
  QPushButton* pauseButton_ = nullptr;
  QCheckBox* failuresOnly_ = nullptr;
  QLineEdit* rowCapEdit_ = nullptr;
  StatusLine* status_ = nullptr;
};

}  // namespace kvn
