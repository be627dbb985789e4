#include "ui/pages/list_dins.h"

#include <QMouseEvent>
#include <algorithm>

#include "present/colours.h"
#include "present/field_texts.h"
#include "present/input_assignment.h"
#include "present/roles.h"
#include "ui/dialogs/din_dlg.h"

namespace kvn {
namespace {

// Every row shows the blank image: as no image at all, so the narrow "№" column keeps its
// width for the number.
const std::array<QIcon, 4> kBlankImages{};

}  // namespace

CListDIns::CListDIns(RegulationBlock& regulation, MessageSink& messages, QWidget* parent)
    : ReportList(InputAssignmentColumns(), kBlankImages, parent),
      regulation_(regulation),
      messages_(messages) {}

void CListDIns::FillInputRows() {
  std::copy(std::begin(regulation_.inputRoles), std::end(regulation_.inputRoles), controllerRoles_.begin());
  ApplyChanges();
  ShowRows();
}

void CListDIns::ShowRows() {
  const auto rows = InputAssignmentRows(regulation_);
  if (rowCount() == 0) {
    setUp(rows);
  } else {
    refresh(rows);
  }
  const QColor changed(kChangedFieldBackground.red, kChangedFieldBackground.green, kChangedFieldBackground.blue);
  for (int input = 0; input < kDiscreteInputCount; ++input) {
    const InputChange& change = changes_[static_cast<std::size_t>(input)];
    if (!change.level && !change.roleCode) {
      markRow(input, QColor(), QString());
      continue;
    }
    const std::uint8_t controller = controllerRoles_[static_cast<std::size_t>(input)];
    markRow(input, changed, QString::fromStdString(ChangedFieldTip(InputRoleText(controller))));
  }
}

int CListDIns::selectionMark() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void CListDIns::mousePressEvent(QMouseEvent* event) {
  // Only the row already selected opens its dialog: a right-click first selects a row, a
  // second one on it assigns it.
  if (event->button() == Qt::RightButton) {
    const int hit = rowAt(event->position().toPoint().y());
    if (hit != -1 && hit == selectionMark() && dialog_ == nullptr) OpenDialog(hit);
  }
  ReportList::mousePressEvent(event);
}

void CListDIns::OpenDialog(int input) {
  // Window-modal without a nested event loop: link results keep arriving while it is open.
  dialog_ = new CDInDlg(regulation_, input, controllerRoles_[static_cast<std::size_t>(input)], messages_, window());
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog_, &QDialog::finished, this, [this, dialog = dialog_.data()](int result) {
    if (result == QDialog::Accepted) StoreRole(dialog->change());
    // Gone for the list at once; deleted once the event loop comes back.
    dialog_.clear();
  });
  dialog_->open();
}

void CListDIns::StoreRole(const InputChange& change) {
  // Only what the user changed of this input: a regulation read during the dialog keeps the rest.
  InputChange& kept = changes_[change.input];
  kept.input = change.input;
  if (change.level) kept.level = change.level;
  if (change.roleCode) kept.roleCode = change.roleCode;
  ApplyChanges();
  ShowRows();
}

void CListDIns::ApplyChanges() {
  for (const InputChange& change : changes_) {
    std::uint8_t& byte = regulation_.inputRoles[change.input];
    if (change.roleCode) byte = WithRoleCode(byte, *change.roleCode);
    if (change.level) byte = WithNormalLevel(byte, *change.level);
  }
}

bool CListDIns::HasChanges() const {
  for (const InputChange& change : changes_) {
    if (change.level || change.roleCode) return true;
  }
  return false;
}

void CListDIns::ForgetChanges() {
  changes_ = {};
  if (rowCount() != 0) ShowRows();
}

}  // namespace kvn
