/*
 * Runs a DeviceSearch from a fixed-size dialog and shows its progress. Link results come back as
 * posted LinkResultEvents through poster_, which is registered in state_.searchWnd for as long as
 * the dialog is open. StartScan starts the search and disables Поиск and OK; event passes each
 * result to OnResult, which hands it to search_ and acts on the step it returns. A found address
 * goes back into the start edit. done removes the receiver and cancels the search unless the
 * dialog was accepted.
 */
#include "ui/dialogs/search_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "present/search_text.h"
#include "ui/main/dialog_units.h"

namespace kvn {
namespace {

// Upper end of the progress bar, matching the 0x0 - 0xFF range in the hint.
constexpr int kHighestAddress = 0xFF;

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CSearchDlg::CSearchDlg(LinkState& state, QWidget* parent)
    : QDialog(parent), state_(state), search_(state) {
  search_.SetWholeBus(true);
  setWindowTitle(QStringLiteral("Поиск KVN5412-27ds"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  const DialogUnits du;
  setFixedSize(du.size(227, 77));

  auto* startLabel = new QLabel(QStringLiteral("Начать с адреса:"), this);
  startLabel->setGeometry(du.rect(8, 8, 69, 11));
  startEdit_ = new QLineEdit(Text(StartAddressText(search_.startAddress())), this);
  startEdit_->setObjectName(QStringLiteral("startAddressEdit"));
  startEdit_->setGeometry(du.rect(75, 7, 38, 12));
  // editingFinished fires on Enter or loss of focus; TakeStartAddress rewrites the edit from
  // search_, so the edit always shows the address the search holds.
  connect(startEdit_, &QLineEdit::editingFinished, this, &CSearchDlg::TakeStartAddress);
  auto* hint = new QLabel(QStringLiteral("HEX (0x0 - 0xFF)"), this);
  hint->setGeometry(du.rect(120, 8, 62, 11));

  probeLabel_ = new QLabel(Text(ProbeAddressText(0)), this);
  probeLabel_->setObjectName(QStringLiteral("probeAddressLabel"));
  probeLabel_->setGeometry(du.rect(197, 17, 23, 10));
  probeLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);

  outcomeLabel_ = new QLabel(this);
  outcomeLabel_->setObjectName(QStringLiteral("searchOutcomeLabel"));
  outcomeLabel_->setGeometry(du.rect(8, 19, 185, 10));

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("searchProgress"));
  progress_->setGeometry(du.rect(7, 30, 213, 15));
  progress_->setRange(0, kHighestAddress);
  progress_->setValue(0);
  progress_->setTextVisible(false);

  searchButton_ = new QPushButton(QStringLiteral("Поиск"), this);
  searchButton_->setObjectName(QStringLiteral("searchButton"));
  searchButton_->setGeometry(du.rect(40, 55, 43, 15));
  searchButton_->setAutoDefault(false);
  connect(searchButton_, &QPushButton::clicked, this, &CSearchDlg::StartScan);

  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("okButton"));
  okButton_->setGeometry(du.rect(93, 55, 43, 15));
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setGeometry(du.rect(145, 55, 43, 15));
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // From here on, link results are posted to this dialog; done and the destructor both clear the
  // receiver.
  state_.searchWnd.set(&poster_);
}

// Clears the receiver again in case the dialog is destroyed without passing through done.
CSearchDlg::~CSearchDlg() { state_.searchWnd.set(nullptr); }

// OK, Cancel, Escape and the close box all end here. Once the receiver is cleared no probe
// reaches the dialog; one already posted finds the search ended.
void CSearchDlg::done(int result) {
  state_.searchWnd.set(nullptr);
  // An accepted dialog keeps the search's state; every other result cancels it.
  if (result != QDialog::Accepted) search_.Cancel();
  QDialog::done(result);
}

void CSearchDlg::TakeStartAddress() {
  search_.SetStartAddress(ParseStartAddress(startEdit_->text().toStdString()));
  startEdit_->setText(Text(StartAddressText(search_.startAddress())));
}

void CSearchDlg::StartScan() {
  // If Start refuses, the labels, progress bar and buttons stay as they were.
  if (!search_.Start()) return;
  outcomeLabel_->clear();
  progress_->setValue(search_.probeAddress());
  EnableButtons(false);
}

bool CSearchDlg::event(QEvent* event) {
  // The event type identifies a LinkResultEvent, which is what the static_cast relies on; every
  // other event goes to QDialog.
  if (event->type() == kLinkResultEvent) {
    const auto* result = static_cast<LinkResultEvent*>(event);
    OnResult(result->code(), result->flag());
    return true;
  }
  return QDialog::event(event);
}

void CSearchDlg::OnResult(int code, int flag) {
  // Ignored changes nothing and Probing only moves the progress display; Found and Exhausted end
  // the scan, so the buttons come back and the last probed address is shown.
  switch (search_.OnResult(code, flag)) {
    case SearchStep::Ignored: return;
    case SearchStep::Probing: ShowProbe(); return;
    case SearchStep::Found:
      startEdit_->setText(Text(StartAddressText(search_.startAddress())));
      break;
    case SearchStep::Exhausted:
      outcomeLabel_->setText(QString::fromUtf8(kControllerNotFoundText));
      break;
  }
  EnableButtons(true);
  ShowProbe();
}

void CSearchDlg::ShowProbe() {
  progress_->setValue(search_.probeAddress());
  probeLabel_->setText(Text(ProbeAddressText(search_.probeAddress())));
}

// Cancel stays usable during a scan: it is the way to end one.
void CSearchDlg::EnableButtons(bool enabled) {
  searchButton_->setEnabled(enabled);
  okButton_->setEnabled(enabled);
}

}  // namespace kvn
