/*
 * Builds the dialog asked before a report: a free-text note, a comparison checkbox, and a
 * reference path that is typed in or picked through a file dialog. UpdateButtons runs once at
 * construction and again on each tick or path edit. It keeps the path field and its button enabled
 * only while comparing, and disables OK while comparing with no path. note and referencePath read
 * the widgets; referencePath ignores any path left in the field while the box is unticked.
 */
#include "ui/main/report_note_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "report/report_texts.h"

namespace kvn {
namespace {

// The texts are UTF-8 C strings; fromUtf8 keeps their non-ASCII characters intact.
QString Text(const char* text) { return QString::fromUtf8(text); }

}  // namespace

ReportNoteDlg::ReportNoteDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Text(kReportNoteTitle));
  note_ = new QPlainTextEdit(this);
  // Object names let these widgets be found by name with findChild.
  note_->setObjectName(QStringLiteral("reportNoteEdit"));
  compare_ = new QCheckBox(Text(kReportCompareText), this);
  compare_->setObjectName(QStringLiteral("reportCompareCheck"));
  reference_ = new QLineEdit(this);
  reference_->setObjectName(QStringLiteral("reportReferenceEdit"));
  choose_ = new QPushButton(Text(kReportChooseReferenceText), this);
  choose_->setObjectName(QStringLiteral("reportChooseReference"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The button box owns the OK button; ok_ is kept only so UpdateButtons can enable or disable it.
  ok_ = buttons->button(QDialogButtonBox::Ok);

  // This row has no parent until addLayout takes it into the dialog's layout.
  auto* file = new QHBoxLayout;
  file->addWidget(reference_, 1);
  file->addWidget(choose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Text(kReportNoteLabel), this));
  layout->addWidget(note_);
  layout->addWidget(compare_);
  layout->addLayout(file);
  layout->addWidget(buttons);

  connect(compare_, &QCheckBox::toggled, this, &ReportNoteDlg::UpdateButtons);
  connect(reference_, &QLineEdit::textChanged, this, &ReportNoteDlg::UpdateButtons);
  connect(choose_, &QPushButton::clicked, this, &ReportNoteDlg::ChooseReference);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The checkbox starts unticked, so the path controls begin disabled and OK begins enabled.
  UpdateButtons();
}

QString ReportNoteDlg::note() const { return note_->toPlainText(); }

QString ReportNoteDlg::referencePath() const { return compare_->isChecked() ? reference_->text() : QString(); }

void ReportNoteDlg::ChooseReference() {
  // The file dialog opens at the path already typed. An empty result means it was cancelled, and
  // the field keeps its text.
  const QString path = QFileDialog::getOpenFileName(this, Text(kReportCompareText), reference_->text(),
                                                    QStringLiteral("KVN save (*.sav);;All Files (*.*)"));
  if (!path.isEmpty()) reference_->setText(path);
}

// The file is asked for only while the comparison is ticked, and a ticked one needs a file.
void ReportNoteDlg::UpdateButtons() {
  const bool comparing = compare_->isChecked();
  reference_->setEnabled(comparing);
  choose_->setEnabled(comparing);
  // Only an empty string counts as no file; the text is not checked for an existing file.
  ok_->setEnabled(!comparing || !reference_->text().isEmpty());
}

}  // namespace kvn
