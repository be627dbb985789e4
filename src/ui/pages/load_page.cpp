/*
 * Builds the load page in dialog units and passes the user's actions to the flash loader, which
 * reports back through the FlashObserver overrides here. The poster is registered in the state for
 * the page's lifetime, and link results come back as kLinkResultEvent events that event() hands to
 * the loader. transferRunning switches between Browse and Load on one side and Cancel on the
 * other, and ShowResume enables Resume whenever the loader has a page to resume from. A port
 * failure is kept in linkFailure_ until LinkStarted, and Load refuses while it is set.
 */
#include "ui/pages/load_page.h"

#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "link/commands.h"
#include "present/load_texts.h"
#include "ui/main/dialog_units.h"

namespace kvn {

// poster_ is declared before loader_, so it already exists when loader_ is built with this page as
// its observer.
CLoadPage::CLoadPage(const DialogUnits& units, LinkState& state, MessageSink& messages, QWidget* parent)
    : QWidget(parent), state_(state), messages_(messages), loader_(state, *this) {
  setMinimumSize(units.size(447, 399));

  auto* fileFrame = new QGroupBox(QStringLiteral("Выбрать HEX файл:"), this);
  fileFrame->setGeometry(units.rect(7, 7, 432, 38));
  auto* loadFrame = new QGroupBox(QStringLiteral("Загрузка файла:"), this);
  loadFrame->setGeometry(units.rect(7, 105, 432, 49));

  // Only a file chosen with Browse is loaded: typing here would suggest otherwise.
  pathEdit_ = new QLineEdit(this);
  pathEdit_->setObjectName(QStringLiteral("pathEdit"));
  pathEdit_->setGeometry(units.rect(16, 23, 354, 14));
  pathEdit_->setReadOnly(true);
  // ... and it does not look like a field to type in: the background of a read-only edit.
  QPalette readOnly = pathEdit_->palette();
  readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
  pathEdit_->setPalette(readOnly);

  browseButton_ = new QPushButton(QStringLiteral("Browse"), this);
  browseButton_->setObjectName(QStringLiteral("browseButton"));
  browseButton_->setGeometry(units.rect(380, 23, 51, 14));
  connect(browseButton_, &QPushButton::clicked, this, &CLoadPage::Browse);

  phaseLabel_ = new QLabel(QStringLiteral("Запись"), this);
  phaseLabel_->setObjectName(QStringLiteral("phaseLabel"));
  phaseLabel_->setGeometry(units.rect(16, 118, 60, 9));

  stepLabel_ = new QLabel(this);
  stepLabel_->setObjectName(QStringLiteral("stepLabel"));
  stepLabel_->setGeometry(units.rect(80, 118, 290, 9));

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("loadProgress"));
  progress_->setGeometry(units.rect(16, 130, 354, 15));
  // The range ends at kFlashProgressEnd, the scale of the positions progressChanged receives.
  progress_->setRange(0, kFlashProgressEnd);
  progress_->setValue(0);
  progress_->setTextVisible(false);

  percentLabel_ = new QLabel(QString::fromStdString(FlashPercentText(0)), this);
  percentLabel_->setObjectName(QStringLiteral("percentLabel"));
  percentLabel_->setGeometry(units.rect(392, 130, 23, 15));
  percentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  loadButton_ = new QPushButton(QStringLiteral("Загрузить"), this);
  loadButton_->setObjectName(QStringLiteral("loadButton"));
  loadButton_->setGeometry(units.rect(380, 163, 51, 16));
  connect(loadButton_, &QPushButton::clicked, this, &CLoadPage::Load);

  cancelButton_ = new QPushButton(QString::fromUtf8(kCancelLoadText), this);
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  cancelButton_->setGeometry(units.rect(380, 183, 51, 16));
  // Cancel and Resume stay disabled until transferRunning and ShowResume enable them.
  cancelButton_->setEnabled(false);
  connect(cancelButton_, &QPushButton::clicked, this, [this] { loader_.Cancel(); });

  resumeButton_ = new QPushButton(QString::fromUtf8(kResumeButtonText), this);
  resumeButton_->setObjectName(QStringLiteral("resumeButton"));
  resumeButton_->setGeometry(units.rect(250, 163, 120, 16));
  resumeButton_->setEnabled(false);
  connect(resumeButton_, &QPushButton::clicked, this, [this] { loader_.Resume(); });

  // From here on, link results for the page are posted to it. The destructor removes the poster
  // again before the members are destroyed.
  state_.loadWnd.set(&poster_);
}

CLoadPage::~CLoadPage() { state_.loadWnd.set(nullptr); }

void CLoadPage::Browse() {
  QFileDialog dialog(this, QString::fromUtf8(kHexDialogTitle));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QString::fromUtf8(kHexFileFilters[0]), QString::fromUtf8(kHexFileFilters[1])});
  dialog.setDefaultSuffix(QString::fromUtf8(kHexDefaultSuffix));
  // exec runs a modal loop. A cancel or an empty selection leaves the chosen file as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ChooseFile(dialog.selectedFiles().constFirst());
}

void CLoadPage::ChooseFile(const QString& path) {
  // encodeName turns the path into the file system's local 8-bit form for the loader. A rejected
  // file clears the path shown.
  const bool accepted = loader_.ChooseFile(QFile::encodeName(path).toStdString());
  pathEdit_->setText(accepted ? path : QString());
  // Choosing a file can change whether there is a page to resume from.
  ShowResume();
}

// Without a running link the first command would wait for ever.
void CLoadPage::Load() {
  // Set only after LinkFailed and until LinkStarted. The message gives the reason on its own line.
  if (!linkFailure_.empty()) {
    messages_.showMessage(std::string(kLoadWithoutLinkText) + "\n" + linkFailure_);
    return;
  }
  loader_.Start();
}

void CLoadPage::LinkFailed(const std::string& reason) {
  linkFailure_ = reason;
  // A failed port ends any transfer under way, since no result of it will come.
  loader_.Abort();
}

void CLoadPage::MainResultHandled(int code, int flag) {
  // Only a successful version read (flag 1) reaches the loader; every other result is ignored
  // here.
  if (code == CMD_ReadVersion && flag == 1) loader_.OnVersionRead();
}

void CLoadPage::ShowResume() {
  const std::optional<int> page = loader_.resumePage();
  resumeButton_->setEnabled(page.has_value());
  // The tooltip names the page the resume would start from; without such a page it is cleared.
  resumeButton_->setToolTip(page ? QString::fromStdString(ResumePageText(*page)) : QString());
}

bool CLoadPage::event(QEvent* event) {
  // Results posted through poster_. Returning true marks them handled; any other event goes on to
  // QWidget.
  if (event->type() == kLinkResultEvent) {
    const auto* result = static_cast<LinkResultEvent*>(event);
    loader_.OnResult(result->code(), result->flag());
    return true;
  }
  return QWidget::event(event);
}

void CLoadPage::phaseChanged(const std::string& label) { phaseLabel_->setText(QString::fromStdString(label)); }

void CLoadPage::progressChanged(int position) { progress_->setValue(position); }

void CLoadPage::percentChanged(const std::string& text) {
  percentLabel_->setText(QString::fromStdString(text));
}

void CLoadPage::showMessage(const std::string& text) { messages_.showMessage(text); }

bool CLoadPage::confirmStart(const std::string& question) { return messages_.askOkCancel(question); }

void CLoadPage::stepChanged(const FlashStep& step) {
  stepLabel_->setText(QString::fromStdString(FlashStepText(step)));
}

void CLoadPage::versionAfterLoad(const std::string& text) { stepLabel_->setText(QString::fromStdString(text)); }

// A file read during a transfer would replace the image being sent and verified: Browse waits too.
void CLoadPage::transferRunning(bool running) {
  browseButton_->setEnabled(!running);
  loadButton_->setEnabled(!running);
  cancelButton_->setEnabled(running);
  ShowResume();
  // Emitted after the page's own buttons are set, for whatever is connected to the signal.
  emit transferRunningChanged(running);
}

}  // namespace kvn
