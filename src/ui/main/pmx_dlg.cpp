#include "ui/main/pmx_dlg.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <cstring>
#include <mutex>
#include <utility>

#include "app/controller_journal.h"
#include "app/journal_file.h"
#include "hexload/load_journal.h"
#include "link/commands.h"
#include "present/alarm_text.h"
#include "present/channel_rows.h"
#include "present/input_rows.h"
#include "present/page_titles.h"
#include "present/load_texts.h"
#include "present/port_choice.h"
#include "present/field_texts.h"
#include "present/journal_text.h"
#include "present/port_failure.h"
#include "present/status_rows.h"
#include "present/version_text.h"
#include "present/window_title.h"
#include "ui/dialogs/search_dlg.h"
#include "ui/dialogs/uart_dlg.h"
#include "ui/main/about_dlg.h"
#include "ui/main/compare_commands.h"
#include "ui/main/count_label.h"
#include "ui/main/journal_dlg.h"
#include "ui/main/label_colours.h"
#include "ui/main/main_menu.h"
#include "ui/main/report_commands.h"
#include "ui/main/report_list.h"
#include "ui/main/resources.h"
#include "ui/main/window_growth.h"
#include "ui/main/write_reports.h"
#include "ui/monitor/monitor_window.h"
#include "ui/pages/calibrate_page.h"
#include "ui/pages/load_page.h"
#include "ui/pages/parameter_page.h"
#include "ui/pages/pmx_sheet.h"
#include "ui/pages/settings_page.h"
#include "ui/trends/trend_recorder.h"

namespace kvn {
namespace {

// The sheet sits at the top of the window, this many pixels from its right edge.
constexpr int kSheetRightGap = 5;
// How much narrower than the template the window gets (dialog units), taken from the sheet's area,
// which then scrolls sideways, and from the poll line's write status, whose texts are short.
constexpr int kNarrowingRoom = 40;
// Left edges of the six output indicators and the numbers above them, in dialog units.
constexpr int kOutputLefts[kOutputCount] = {21, 56, 91, 126, 161, 196};

}  // namespace

CPMXDlg::CPMXDlg(LinkState& state, MessageSink& messages, QWidget* parent)
    : QDialog(parent),
      state_(state),
      messages_(messages),
      du_(DialogFont()),
      images_(ListImageIcons()),
      files_(this, state, messages),
      poster_(this),
      engine_(state) {
  ShowParameterFile();
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(AppIcon());
  setFont(DialogFont());

  menu_ = std::make_unique<MainMenu>(this, [this](int command) { OnCommand(command); });
  trends_ = new TrendRecorder(this, messages_);
  trends_->BindLogAction(menu_->action(kMenuLogCsv));

  // The template's size is where the window starts; the growth below sets how far it shrinks.
  client_ = new QWidget(this);
  client_->setMinimumSize(du_.size(700, 450));
  client_->resize(client_->minimumSize());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menu_->bar());
  layout->addWidget(client_);

  BuildControls();
  PlaceSheet();
  writes_ = std::make_unique<WriteReports>(*sheet_, state_, messages_, *writeStatus_);
  compare_ = new CompareCommands(*this, state_, messages_);
  StartJournal("kvn5412ds");
  connect(sheet_->loadPage(), &CLoadPage::transferRunningChanged, this, &CPMXDlg::OnLoadRunning);
  connect(this, &CPMXDlg::resultHandled, sheet_->loadPage(), &CLoadPage::MainResultHandled);
  reports_ = new ReportCommands(this, state_, messages_, *sheet_, [this]() -> const LinkStatistics* {
    return monitor_ != nullptr ? &monitor_->statistics() : nullptr;
  });
  connect(this, &CPMXDlg::resultHandled, reports_, &ReportCommands::OnResult);
  connect(reports_, &ReportCommands::finished, writeStatus_, &QLabel::setText);
  InitStatusList();
  InitChannelList();
  InitInputList();
  const QSize templateSize = sizeHint();
  new WindowGrowth(client_, {statusList_, channelList_, inputList_}, {alarmLine_, pollDivider_}, divider_,
                   sheetArea_, {sheetArea_, writeStatus_, pollDivider_}, du_.x(kNarrowingRoom));
  // A laptop screen shorter than the template, with its panel, gets a window that fits it.
  if (const QScreen* shown = screen()) {
    const QSize titleBar(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
    resize(OpeningSize(templateSize, minimumSizeHint(), shown->availableGeometry().size() - titleBar));
  }
  replyCounter_->setText(QStringLiteral("0"));
  linkErrorCounter_->setText(QStringLiteral("0"));

  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { files_.OpenManual(); });

  state_.mainWnd.set(&poster_);
  StartLinkEngine();
}

CPMXDlg::~CPMXDlg() {
  // A load the stop ends and the writes still waiting for their read-back are recorded now; the
  // window that goes says nothing more.
  journalFailureShown_ = true;
  StopLinkEngine();
  state_.mainWnd.set(nullptr);
  journal_.reset();
}

void CPMXDlg::StartJournal(const char* program) {
  journal_ = std::make_unique<ControllerJournal>(
      state_, program, std::string(), DefaultJournalPath(),
      [this](const std::string& path, const std::error_code& error) {
        if (std::exchange(journalFailureShown_, true)) return;
        messages_.showMessage(JournalWriteFailedText(path, error.message()));
      });
}

// A flash transfer holds the link: a restart would lose it, a search could place nothing and the
// report's reads of every block must not meet it. The load, however it ends, is one record of the
// journal.
void CPMXDlg::OnLoadRunning(bool running) {
  menu_->action(kMenuPort)->setEnabled(!running);
  menu_->action(kMenuSearch)->setEnabled(!running);
  menu_->action(kMenuReport)->setEnabled(!running);
  menu_->action(kMenuPrint)->setEnabled(!running);
  const FlashLoader& loader = sheet_->loadPage()->loader();
  if (running) {
    journal_->BeginAction(JournalAction::FlashLoad, loader.path());
  } else {
    LoadVerdict verdict = LoadJournalVerdict(loader.completed(), loader.lastStop());
    journal_->EndAction(verdict.outcome, std::move(verdict.reason));
  }
}

// --- dialog 102 ---

QLabel* CPMXDlg::AddLabel(const char* text, const QRect& rect, Qt::Alignment alignment) {
  return PlaceLabel(new QLabel(QString::fromUtf8(text), client_), rect, alignment);
}

QLabel* CPMXDlg::PlaceLabel(QLabel* label, const QRect& rect, Qt::Alignment alignment) {
  label->setGeometry(rect);
  label->setAlignment(alignment | Qt::AlignTop);
  return label;
}

void CPMXDlg::BuildControls() {
  AddLabel("Статус контроллера:", du_.rect(7, 3, 80, 9));
  statusList_ = new ReportList(StatusColumns(), images_, client_);
  statusList_->setObjectName(QStringLiteral("statusList"));
  statusList_->setGeometry(du_.rect(7, 14, 220, 97));

  AddLabel("АВАРИЯ:", du_.rect(7, 118, 32, 9));
  alarmLine_ = AddLabel(kAlarmLineInitialText, du_.rect(42, 117, 185, 21));
  alarmLine_->setObjectName(QStringLiteral("alarmLine"));
  alarmLine_->setWordWrap(true);

  BuildOutputIndicators();

  AddLabel("Значения измерительных каналов:", du_.rect(7, 181, 128, 9));
  channelList_ = new ReportList(ChannelColumns(), images_, client_);
  channelList_->setObjectName(QStringLiteral("channelList"));
  channelList_->setGeometry(du_.rect(7, 193, 220, 112));

  AddLabel("Значения входов:", du_.rect(7, 308, 67, 9));
  inputList_ = new ReportList(InputColumns(), images_, client_);
  inputList_->setObjectName(QStringLiteral("inputList"));
  inputList_->setGeometry(du_.rect(7, 320, 220, 84));

  AddLabel("Версия ПО/Серийный №:", du_.rect(7, 408, 91, 12));
  versionLine_ = AddLabel("", du_.rect(102, 408, 125, 12), Qt::AlignHCenter);
  versionLine_->setObjectName(QStringLiteral("versionLine"));

  divider_ = new QFrame(client_);
  divider_->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  divider_->setGeometry(du_.rect(233, 8, 1, 413).adjusted(0, 0, 1, 0));
  pollDivider_ = new QFrame(client_);
  pollDivider_->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  pollDivider_->setGeometry(du_.rect(7, 423, 686, 1).adjusted(0, 0, 0, 1));

  BuildPollLine();
}

void CPMXDlg::BuildOutputIndicators() {
  auto* group = new QGroupBox(QString::fromUtf8(kOutputValuesGroup), client_);
  group->setGeometry(du_.rect(7, 139, 220, 40));
  for (int i = 0; i < kOutputCount; ++i) {
    const QByteArray number = QByteArray::number(i + 1);
    AddLabel(number.constData(), du_.rect(kOutputLefts[i], 149, 18, 8), Qt::AlignHCenter);
    outputs_[i] = AddLabel("", du_.rect(kOutputLefts[i], 160, 18, 12), Qt::AlignHCenter);
    outputs_[i]->setObjectName(QStringLiteral("output%1").arg(i + 1));
    PaintLabel(*outputs_[i], OutputIndicatorColours(false));
  }
}

void CPMXDlg::BuildPollLine() {
  AddLabel("Опрос:", du_.rect(7, 430, 26, 12));
  commandLabel_ = AddLabel("", du_.rect(38, 430, 120, 12));
  commandLabel_->setObjectName(QStringLiteral("commandLabel"));
  PaintLabel(*commandLabel_, CommandLabelColours(shownCommand_));
  replyCounter_ = PlaceLabel(new CountLabel(client_), du_.rect(164, 430, 36, 12));
  replyCounter_->setObjectName(QStringLiteral("replyCounter"));
  PaintLabel(*replyCounter_, kReplyCounterColours);
  replyCounter_->setToolTip(QString::fromUtf8(kReplyCounterTip));
  linkErrorCounter_ = PlaceLabel(new CountLabel(client_), du_.rect(206, 430, 36, 12));
  linkErrorCounter_->setObjectName(QStringLiteral("linkErrorCounter"));
  linkErrorCounter_->setToolTip(QString::fromUtf8(kLinkErrorCounterTip));
  PaintLabel(*linkErrorCounter_, LinkErrorCounterColours(linkErrorCount_));
  failureReason_ = AddLabel("", du_.rect(248, 430, 210, 12));
  failureReason_->setObjectName(QStringLiteral("failureReason"));

  auto* help = new QPushButton(QStringLiteral("&Помощь"), client_);
  help->setObjectName(QStringLiteral("helpButton"));
  help->setGeometry(du_.rect(644, 426, 50, 16));
  connect(help, &QPushButton::clicked, this, [this] { files_.OpenManual(); });

  writeStatus_ = AddLabel("", du_.rect(464, 430, 174, 12));
  writeStatus_->setObjectName(QStringLiteral("writeStatusLine"));
}

// The sheet keeps its own size in an area that scrolls once the window is shorter or narrower than
// the sheet. The area reaches a scroll bar's width left of the sheet, which sits at its right: a
// vertical scroll bar that appears takes that strip and hides nothing of the sheet.
void CPMXDlg::PlaceSheet() {
  sheet_ = new CPMXSheet(state_, messages_, du_, client_);
  sheet_->setObjectName(QStringLiteral("sheet"));
  const QSize natural = sheet_->sizeHint();
  sheet_->resize(natural);
  sheetArea_ = new QScrollArea(client_);
  sheetArea_->setObjectName(QStringLiteral("sheetArea"));
  sheetArea_->setFrameShape(QFrame::NoFrame);
  sheetArea_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  sheetArea_->setWidget(sheet_);
  const int scrollBar = sheetArea_->verticalScrollBar()->sizeHint().width();
  const int width = natural.width() + scrollBar;
  sheetArea_->setGeometry(client_->width() - width - kSheetRightGap, 0, width, natural.height());
}

void CPMXDlg::InitStatusList() { statusList_->setUp(WithoutReadings(StatusRows(state_.statusCopy))); }

void CPMXDlg::InitChannelList() {
  channelList_->setUp(WithoutReadings(
      ChannelRows(state_.statusCopy, state_.regulationCopy, state_.calibrationCopy, ListFill::SetUp)));
}

void CPMXDlg::InitInputList() {
  inputList_->setUp(WithoutReadings(InputRows(state_.statusCopy, state_.regulationCopy, ListFill::SetUp)));
}

// --- the engine's life ---

// Readings of an earlier port or controller are not this one's: the views stay empty until the
// new link's first status read.
bool CPMXDlg::StartLinkEngine() {
  statusShown_ = false;
  UpdateStatusView();
  ShowFailureReason({});
  tick_.Start();
  if (!engine_.Start()) return false;
  sheet_->loadPage()->LinkStarted();
  emit engineStarted();
  return true;
}

void CPMXDlg::StopLinkEngine() {
  tick_.Stop();
  engine_.Stop();
  sheet_->loadPage()->EngineStopped();
}

void CPMXDlg::done(int result) {
  CLoadPage* load = sheet_->loadPage();
  if (!AgreeToDropChanges()) return;
  if (load->transferRunning()) {
    if (!messages_.askOkCancel(kCloseDuringTransferText)) return;
    // The engine finishes the exchange on the line before it stops.
    load->StopAfterCommandInProgress();
  }
  StopLinkEngine();
  QDialog::done(result);
}

// --- input ---

void CPMXDlg::keyPressEvent(QKeyEvent* event) {
  // The window has no OK button: Enter never closes it. Escape goes on to the dialog and does.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CPMXDlg::mousePressEvent(QMouseEvent* event) {
  // Labels, frames and the group box let clicks through to the window, as static controls do;
  // the lists keep theirs, and the sheet's pages have menus of their own.
  const QPoint inClient = client_->mapFrom(this, event->position().toPoint());
  if (event->button() == Qt::RightButton && !sheetArea_->geometry().contains(inClient)) {
    menu_->filePopup()->popup(event->globalPosition().toPoint());
  }
  QDialog::mousePressEvent(event);
}

// --- menu commands ---

void CPMXDlg::Place(int code) { state_.PlaceCommand(code); }

void CPMXDlg::OnCommand(int command) {
  // The menu bar takes no focus from the page's edits: what a command sends or saves is what the
  // page shows only once the page has committed.
  sheet_->CommitVisiblePage();
  switch (command) {
    // The pages' own commands: they ask before a read replaces changed fields, and refuse a
    // write of a refused field.
    case kMenuReadCalibration: sheet_->calibratePage()->ReadCalibration(); break;
    case kMenuReadSettings: sheet_->settingsPage()->ReadSettings(); break;
    case kMenuReadVersion: Place(CMD_ReadVersion); break;
    case kMenuReboot: PlaceAsked(CMD_Reboot, kRebootQuestion); break;
    case kMenuWriteSettings: sheet_->settingsPage()->WriteSettings(); break;
    case kMenuWriteCalibration: sheet_->calibratePage()->WriteCalibration(); break;
    case kMenuWriteSerialNumber: sheet_->settingsPage()->WriteSerialNumber(); break;
    case kMenuSetOutputs: PlaceAsked(CMD_SetDOuts, kSetOutputsQuestion); break;
    // The address the outputs/address page shows as the new one, as that page's own item does.
    case kMenuWriteAddress: sheet_->settingsPage()->WriteAddress(); break;
    // A calibration changes the controller for good: the menu asks as the page's buttons do.
    case kMenuCalibrateStart:
      sheet_->calibratePage()->AskToCalibrate(CalibrationPoint::Start);
      break;
    case kMenuCalibrateEnd:
      sheet_->calibratePage()->AskToCalibrate(CalibrationPoint::End);
      break;
    case kMenuResetAlarms: PlaceAsked(CMD_ResetErrors, kResetAlarmsQuestion); break;
    case kMenuPort: ChoosePort(); break;
    case kMenuSearch: SearchDevice(); break;
    case kMenuMonitor: OpenMonitor(); break;
    case kMenuOpen:
      if (AgreeToDropChanges() && files_.Open()) sheet_->RefreshPagesFromFile();
      ShowParameterFile();
      break;
    case kMenuSave: files_.Save(); break;
    case kMenuCompareFile: compare_->CompareWithFile(); break;
    case kMenuCompareFiles: compare_->CompareTwoFiles(); break;
    case kMenuSaveAs:
      files_.SaveAs();
      ShowParameterFile();
      break;
    case kMenuExit: close(); break;
    case kMenuAbout: ShowAbout(); break;
    case kMenuManual: files_.OpenManual(); break;
    case kMenuJournal: OpenJournal(); break;
    case kMenuTrends: trends_->ShowTrends(); break;
    case kMenuLogCsv: trends_->ToggleLogByUser(); break;
    case kMenuReport: reports_->WritePdfByUser(); break;
    case kMenuPrint: reports_->PrintByUser(); break;
    default: break;
  }
}

void CPMXDlg::PlaceAsked(int code, const char* question) {
  if (messages_.askOkCancel(question)) Place(code);
}

bool CPMXDlg::AgreeToDropChanges() {
  if (!sheet_->HasUnwrittenChanges()) return true;
  if (!messages_.askOkCancel(kUnwrittenChangesText)) return false;
  sheet_->DropChanges();
  return true;
}

void CPMXDlg::OpenMonitor() {
  if (monitor_ == nullptr) monitor_ = new MonitorWindow(state_, messages_, this);
  monitor_->show();
  monitor_->raise();
  monitor_->activateWindow();
}

void CPMXDlg::OpenJournal() {
  if (journalDialog_ == nullptr) {
    journalDialog_ = new CJournalDlg(journal_->path(), this);
  } else {
    journalDialog_->Reload();
  }
  journalDialog_->show();
  journalDialog_->raise();
  journalDialog_->activateWindow();
}

void CPMXDlg::ShowParameterFile() {
  setWindowTitle(QString::fromUtf8(WindowTitle(state_.paramFilePath, simulated_)));
}

void CPMXDlg::MarkSimulated() {
  simulated_ = true;
  // Changes made to the simulated controller say so in the journal.
  StartJournal("kvn5412ds --simulate");
  ShowParameterFile();
}

void CPMXDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CPMXDlg::ChoosePort() {
  CUartDlg dialog(ListSerialPorts(), state_.portNumber, state_.baudIndex, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const LinkChoice choice = dialog.choice();
  if (!ChoiceChangesLink(choice, state_.portNumber, state_.baudIndex)) return;
  if (!AgreeToDropChanges()) return;
  state_.portNumber = choice.port;
  state_.baudIndex = choice.baudIndex;
  StopLinkEngine();
  journal_->LinkStopped();
  if (!StartLinkEngine()) messages_.showMessage(kThreadFailedText);
}

void CPMXDlg::SearchDevice() {
  CSearchDlg dialog(state_, this);
  if (dialog.exec() == QDialog::Accepted) TakeFoundAddress();
}

// The outputs/address page shows the address now in use, and every block is read afresh from the
// device there.
void CPMXDlg::TakeFoundAddress() {
  journal_->LinkStopped();  // the address may lead to another controller
  sheet_->settingsPage()->RefreshAddress();
  state_.ClearReadFlags();
}

// --- link results ---

bool CPMXDlg::event(QEvent* event) {
  if (event->type() == kLinkResultEvent) {
    const auto* result = static_cast<LinkResultEvent*>(event);
    OnLinkResult(result->code(), result->flag());
    return true;
  }
  if (event->type() == kPortFailedEvent) {
    ShowPortNotOpen();
    const std::string failure = PortFailureText(static_cast<PortFailedEvent*>(event)->result());
    sheet_->loadPage()->LinkFailed(failure);
    messages_.showMessage(failure);
    return true;
  }
  return QDialog::event(event);
}

void CPMXDlg::OnLinkResult(int code, int flag) {
  const ResultReaction reaction = ReactToResult(code, flag);
  if (reaction.label != nullptr) ShowCommand(code, reaction.label);
  DoResultWork(reaction.work);
  if (reaction.countReply) {
    CountReply();
    ShowFailureReason({});
  }
  // The journal first: a failed write's message holds the event loop while it is shown.
  journal_->OnResult(code, flag);
  writes_->OnResult(code, flag);
  if (reaction.countLinkError) {
    CountLinkError();
    ShowFailureReason(PollFailureText(static_cast<AnswerFault>(state_.lastFailureFault.load()),
                                      state_.lastFailureDetail, state_.deviceAddress, state_.portNumber));
    trends_->OnLinkError();
  }
  // Readings of a controller that has stopped answering are not shown as its present state; they
  // come back with the next good status read.
  if (reaction.readingsLost && statusShown_) {
    statusShown_ = false;
    UpdateStatusView();
  }
  emit resultHandled(code, flag);
}

void CPMXDlg::DoResultWork(ResultWork work) {
  switch (work) {
    case ResultWork::None: break;
    case ResultWork::Status:
      state_.CopyBlock(state_.statusRx, state_.statusCopy);
      statusShown_ = true;
      UpdateStatusView();
      trends_->OnStatusRead(state_.statusCopy, calibrationShown_ ? &state_.calibrationCopy : nullptr);
      break;
    case ResultWork::Calibration:
      state_.CopyBlock(state_.calibrationRx, state_.calibrationCopy);
      calibrationShown_ = true;
      sheet_->calibratePage()->RefreshFromBlock();
      break;
    case ResultWork::Settings:
      state_.CopyBlock(state_.settingsRx, state_.settingsCopy);
      sheet_->settingsPage()->RefreshFromBlock();
      break;
    case ResultWork::Version:
      ShowVersion();
      sheet_->settingsPage()->RefreshSerialNumber();
      break;
    case ResultWork::Regulation:
      state_.CopyBlock(state_.regulationRx, state_.regulationCopy);
      sheet_->regulatePage()->RefreshFromBlock();
      UpdateStatusView();
      break;
    case ResultWork::WriteAddress:
      state_.deviceAddress = state_.newAddress.load();
      sheet_->settingsPage()->RefreshAddress();
      break;
  }
}

void CPMXDlg::ShowCommand(int code, const char* name) {
  shownCommand_ = code;
  ShowText(*commandLabel_, QString::fromUtf8(name));
  PaintLabel(*commandLabel_, CommandLabelColours(shownCommand_));
}

// Until another port is chosen nothing is polled; the label says so instead of keeping the last
// command shown.
void CPMXDlg::ShowPortNotOpen() {
  ShowFailureReason({});
  ShowText(*commandLabel_, QString::fromUtf8(kPortNotOpenText));
  PaintLabel(*commandLabel_, CommandLabelColours(CMD_ErrorSIO));
}

void CPMXDlg::CountReply() { ShowText(*replyCounter_, QString::number(++replyCount_)); }

void CPMXDlg::CountLinkError() {
  ShowText(*linkErrorCounter_, QString::number(++linkErrorCount_));
  PaintLabel(*linkErrorCounter_, LinkErrorCounterColours(linkErrorCount_));
}

void CPMXDlg::ShowFailureReason(const std::string& reason) {
  ShowText(*failureReason_, QString::fromStdString(reason));
  PaintLabel(*failureReason_, PollFailureColours(!reason.empty()));
}

void CPMXDlg::UpdateStatusView() {
  if (!statusShown_) {
    ShowNoReadings();
    return;
  }
  const StatusBlock& status = state_.statusCopy;
  // A steady controller's flags and inputs come back unchanged read after read, while its channels
  // move at every read: only the lists whose rows can have changed are built again.
  const ShownReadings* shown = shownReadings_ ? &*shownReadings_ : nullptr;
  if (shown == nullptr || !SameStatusRows(status, shown->status)) statusList_->refresh(StatusRows(status));
  if (RestartReported(status)) ForgetBlocksAfterRestart();

  const auto indicators = OutputIndicators(status);
  for (int i = 0; i < kOutputCount; ++i) {
    ShowText(*outputs_[i], QString::fromUtf8(indicators[i].text));
    PaintLabel(*outputs_[i], OutputIndicatorColours(indicators[i].on));
  }
  channelList_->refresh(
      ChannelRows(status, state_.regulationCopy, state_.calibrationCopy, ListFill::Refresh));
  if (shown == nullptr || !SameInputRows(status, shown->status) ||
      std::memcmp(&shown->regulation, &state_.regulationCopy, sizeof(RegulationBlock)) != 0) {
    inputList_->refresh(InputRows(status, state_.regulationCopy, ListFill::Refresh));
  }
  shownReadings_ = ShownReadings{status, state_.regulationCopy};
  ShowText(*alarmLine_, QString::fromUtf8(AlarmText(status)));
  PaintLabel(*alarmLine_, AlarmLineColours(status));
}

// The descriptions without values; the channel tags and input roles may already come from a
// regulation block read.
void CPMXDlg::ShowNoReadings() {
  shownReadings_.reset();
  const StatusBlock& status = state_.statusCopy;
  statusList_->refresh(WithoutReadings(StatusRows(status)));
  channelList_->refresh(WithoutReadings(
      ChannelRows(status, state_.regulationCopy, state_.calibrationCopy, ListFill::SetUp)));
  inputList_->refresh(WithoutReadings(InputRows(status, state_.regulationCopy, ListFill::SetUp)));
  for (QLabel* output : outputs_) {
    ShowText(*output, QString());
    PaintLabel(*output, OutputIndicatorColours(false));
  }
  ShowText(*alarmLine_, QString::fromUtf8(kAlarmLineInitialText));
  PaintLabel(*alarmLine_, std::nullopt);
}

// A restarted controller may hold other parameters and firmware: the engine reads them again.
// The regulation block is left as read.
void CPMXDlg::ForgetBlocksAfterRestart() {
  state_.settingsRead = false;
  state_.calibrationRead = false;
  state_.versionRead = false;
}

void CPMXDlg::ShowVersion() {
  VersionBlock version;
  state_.CopyBlock(state_.versionData, version);
  ShowText(*versionLine_, QString::fromStdString(VersionText(version)));
}

}  // namespace kvn
