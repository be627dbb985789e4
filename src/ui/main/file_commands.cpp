#include "ui/main/file_commands.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QUrl>

#include "app/param_file.h"

namespace kvn {
namespace {

const QStringList& FileFilters() {
  static const QStringList filters{QStringLiteral("KVN save (*.sav)"),
                                   QStringLiteral("All Files (*.*)")};
  return filters;
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

bool FileCommands::Open() {
  const QString path = QFileDialog::getOpenFileName(
      owner_, QStringLiteral("Открыть Файл..."), QString(), FileFilters().join(QStringLiteral(";;")));
  if (path.isEmpty()) return false;
  state_.paramFilePath = LocalPath(path);
  return LoadParameters(state_, messages_);
}

void FileCommands::Save() { SaveParameters(state_, messages_); }

void FileCommands::SaveAs() {
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(FileFilters());
  dialog.setDefaultSuffix(QStringLiteral("sav"));
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.selectFile(QFile::decodeName(state_.paramFilePath.c_str()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  state_.paramFilePath = LocalPath(dialog.selectedFiles().constFirst());
  SaveParameters(state_, messages_);
}

void FileCommands::OpenManual() { QDesktopServices::openUrl(QUrl::fromLocalFile(ManualPath())); }

QString FileCommands::ManualPath() {
  return QDir::current().filePath(QStringLiteral("re kvn5412-27(ds).pdf"));
}

}  // namespace kvn
