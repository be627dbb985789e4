/*
 * Builds the monitor window and feeds it: the constructor lends log_ to the engine through state_,
 * a one-second timer drains it into statistics_ and the table model, and the destructor takes the
 * log back. The controls act on the model (pause, clear, failures only, row cap), and each ends by
 * rewriting the status line with the rows shown and the dropped count last seen. Saving goes
 * through a file dialog and a member-function pointer, and writes with QSaveFile, which replaces
 * the target only on commit; any failure is reported through messages_.
 */
#include "ui/monitor/monitor_window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "present/monitor_text.h"
#include "ui/monitor/cached_text_delegate.h"
#include "ui/monitor/exchange_table_model.h"
#include "ui/monitor/exchange_table_view.h"
#include "ui/monitor/statistics_panel.h"
#include "ui/monitor/status_line.h"

namespace kvn {
namespace {

// Once a second: every refresh repaints the table, and at four a second the repaints alone cost
// the window more than all its own work.
constexpr int kDrainMilliseconds = 1000;
// Many seconds of exchanges even back to back, so the log fills only when the window stalls.
constexpr std::size_t kLogCapacity = 4096;

}  // namespace

MonitorWindow::MonitorWindow(LinkState& state, MessageSink& messages, QWidget* parent)
    : QWidget(parent, Qt::Window),
      state_(state),
      messages_(messages),
      log_(kLogCapacity),
      model_(new ExchangeTableModel(this)) {
  setObjectName(QStringLiteral("monitorWindow"));
  setWindowTitle(QString::fromUtf8(kMonitorTitle));
  BuildControls();
  resize(1200, 720);

  // From here on the engine records into log_, a member that lives until the destructor's swap
  // takes it back.
  state_.SwapExchangeLog(&log_);
  drainTimer_ = new QTimer(this);
  connect(drainTimer_, &QTimer::timeout, this, &MonitorWindow::DrainLog);
  drainTimer_->start(kDrainMilliseconds);
  // Shows the empty table's status before the first drain.
  ShowStatus();
}

// The engine may be running: the swap returns once it no longer touches the log.
MonitorWindow::~MonitorWindow() { state_.SwapExchangeLog(nullptr); }

void MonitorWindow::BuildControls() {
  pauseButton_ = new QPushButton(QString::fromUtf8(kPauseText), this);
  pauseButton_->setObjectName(QStringLiteral("pauseButton"));
  pauseButton_->setCheckable(true);
  connect(pauseButton_, &QPushButton::toggled, this, &MonitorWindow::TogglePause);

  auto* clear = new QPushButton(QString::fromUtf8(kClearText), this);
  clear->setObjectName(QStringLiteral("clearButton"));
  // Clears only the table; the statistics stay until their own reset button.
  connect(clear, &QPushButton::clicked, this, [this] {
    model_->Clear();
    ShowStatus();
  });

  failuresOnly_ = new QCheckBox(QString::fromUtf8(kFailuresOnlyText), this);
  failuresOnly_->setObjectName(QStringLiteral("failuresOnlyCheck"));
  connect(failuresOnly_, &QCheckBox::toggled, this, [this](bool on) {
    model_->SetFailuresOnly(on);
    ShowStatus();
  });

  // The edit starts with the cap in force.
  rowCapEdit_ = new QLineEdit(QString::fromStdString(RowCapText(model_->rows().cap())), this);
  rowCapEdit_->setObjectName(QStringLiteral("rowCapEdit"));
  // Room for seven digits plus 12 pixels for the edit's frame.
  rowCapEdit_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  connect(rowCapEdit_, &QLineEdit::editingFinished, this, &MonitorWindow::TakeRowCap);

  auto* saveText = new QPushButton(QString::fromUtf8(kSaveTextText), this);
  saveText->setObjectName(QStringLiteral("saveTextButton"));
  connect(saveText, &QPushButton::clicked, this,
          [this] { ChooseFile(kSaveTextTitle, kSaveTextFilter, &MonitorWindow::SaveText); });
  auto* saveCapture = new QPushButton(QString::fromUtf8(kSaveCaptureText), this);
  saveCapture->setObjectName(QStringLiteral("saveCaptureButton"));
  connect(saveCapture, &QPushButton::clicked, this,
          [this] { ChooseFile(kSaveCaptureTitle, kSaveCaptureFilter, &MonitorWindow::SaveCapture); });

  auto* controls = new QHBoxLayout;
  controls->addWidget(pauseButton_);
  controls->addWidget(clear);
  controls->addWidget(failuresOnly_);
  controls->addSpacing(12);
  controls->addWidget(new QLabel(QString::fromUtf8(kRowCapText), this));
  controls->addWidget(rowCapEdit_);
  controls->addStretch();
  controls->addWidget(saveText);
  controls->addWidget(saveCapture);

  table_ = new ExchangeTableView(this);
  table_->setObjectName(QStringLiteral("exchangeTable"));
  table_->setModel(model_);
  table_->setItemDelegate(new CachedTextDelegate(table_));
  table_->verticalHeader()->hide();
  // Fixed, even height rows: ExchangeTableView scrolls the viewport by rows removed times
  // defaultSectionSize, which holds only if every row is that tall.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // One font line plus 4 pixels.
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Column widths in digits: with a 7 pixel digit the time column is 98 pixels; the last column
  // stretches to the edge.
  const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (const auto& [column, digits] :
       {std::pair{MonitorColumn::Time, 14}, {MonitorColumn::Command, 22}, {MonitorColumn::Request, 24},
        {MonitorColumn::Verdict, 34}, {MonitorColumn::ResponseTime, 10}, {MonitorColumn::Sent, 28}}) {
    table_->setColumnWidth(static_cast<int>(column), digit * digits);
  }

  statisticsPanel_ = new StatisticsPanel(this);
  statisticsPanel_->setObjectName(QStringLiteral("statisticsPanel"));
  connect(statisticsPanel_, &StatisticsPanel::resetClicked, this, &MonitorWindow::ResetStatistics);
  // The panel shows the empty figures at once, before any drain.
  statisticsPanel_->Show(statistics_);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(table_);
  splitter->addWidget(statisticsPanel_);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 1);

  status_ = new StatusLine(this);
  status_->setObjectName(QStringLiteral("monitorStatus"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(splitter, 1);
  layout->addWidget(status_);
}

void MonitorWindow::DrainLog() {
  std::vector<ExchangeRecord> records;
  log_.Drain(records);
  const std::uint64_t dropped = log_.Dropped();
  // Nothing new and no new drops: no model change, no repaint.
  if (records.empty() && dropped == shownDropped_) return;
  // The statistics take every record, even while the table is paused.
  for (const ExchangeRecord& record : records) statistics_.Add(record);

  // The view follows the newest rows unless the user has scrolled away from them.
  QScrollBar* scroll = table_->verticalScrollBar();
  // Read before Add, since appending rows raises the maximum and would make the view look scrolled
  // away.
  const bool atBottom = scroll->value() == scroll->maximum();
  model_->Add(records);
  // While paused the rows do not change, so the view stays where it is.
  if (atBottom && !model_->rows().paused()) table_->scrollToBottom();

  // Remembered so the next drain can tell whether the dropped count changed.
  shownDropped_ = dropped;
  statisticsPanel_->Show(statistics_);
  ShowStatus();
}

void MonitorWindow::TogglePause(bool paused) {
  pauseButton_->setText(QString::fromUtf8(paused ? kResumeText : kPauseText));
  model_->SetPaused(paused);
  ShowStatus();
}

// A text that is no number gets the cap in force back.
void MonitorWindow::TakeRowCap() {
  // A text that does not parse leaves the cap unchanged.
  if (const std::optional<std::size_t> cap = ParseRowCap(rowCapEdit_->text().toStdString())) {
    model_->SetCap(*cap);
  }
  // Rewrites the edit with the cap in force, whether it changed or not.
  rowCapEdit_->setText(QString::fromStdString(RowCapText(model_->rows().cap())));
  ShowStatus();
}

void MonitorWindow::ResetStatistics() {
  statistics_.Reset();
  statisticsPanel_->Show(statistics_);
}

void MonitorWindow::ShowStatus() {
  status_->setText(QString::fromStdString(MonitorStatusText(model_->rows().size(), shownDropped_)));
}

void MonitorWindow::ChooseFile(const char* title, const char* filter,
                               bool (MonitorWindow::*save)(const QString&)) {
  const QString path =
      QFileDialog::getSaveFileName(this, QString::fromUtf8(title), QString(), QString::fromUtf8(filter));
  // An empty path means the dialog was cancelled; nothing is written.
  if (!path.isEmpty()) (this->*save)(path);
}

bool MonitorWindow::SaveText(const QString& path) {
  // TextFilePath gives the final name, with ".txt" added when the name has no extension.
  return WriteFile(QString::fromStdString(TextFilePath(path.toStdString())), model_->TableText());
}

bool MonitorWindow::SaveCapture(const QString& path) { return WriteFile(path, model_->CaptureBytes()); }

bool MonitorWindow::WriteFile(const QString& path, const std::string& bytes) {
  QSaveFile file(path);
  // Open, a write of every byte and the commit must all succeed; a short write or a failed commit
  // falls through to the message.
  if (file.open(QIODevice::WriteOnly) &&
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
      file.commit()) {
    return true;
  }
  // The file's own error text goes into the message; the caller gets false.
  messages_.showMessage(SaveFailedText(path.toStdString(), file.errorString().toStdString()));
  return false;
}

}  // namespace kvn
