#include "ui/main/file_commands.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QUrl>

#include "app/manual_places.h"
#include "app/param_file.h"

namespace kvn {
namespace {

const QStringList& FileFilters() {
  static const QStringList filters{QStringLiteral("KVN save (*.sav)"),
                                   QStringLiteral("All Files (*.*)")};
  return filters;
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString DisplayPath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

}  // namespace

bool FileCommands::Open() {
  const QString path = QFileDialog::getOpenFileName(
      owner_, QStringLiteral("Открыть Файл..."), QString(), FileFilters().join(QStringLiteral(";;")));
  // A path the name field cannot hold is neither loaded nor kept: every later Save would fail.
  const std::string chosen = LocalPath(path);
  if (path.isEmpty() || !ParamFilePathFits(chosen)) return false;
  state_.paramFilePath = chosen;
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
  const std::string chosen = LocalPath(dialog.selectedFiles().constFirst());
  if (!ParamFilePathFits(chosen)) return;
  state_.paramFilePath = chosen;
  SaveParameters(state_, messages_);
}

void FileCommands::OpenManual() { QDesktopServices::openUrl(QUrl::fromLocalFile(ManualPath())); }

QString FileCommands::ManualPath() {
  // The folders as they are when help is asked for: the current one may have changed since start.
  const std::vector<std::filesystem::path> places =
      ManualPlaces(LocalPath(QDir::currentPath()), LocalPath(QCoreApplication::applicationDirPath()));
  return DisplayPath(FindManual(places).value_or(places.front()));
}

}  // namespace kvn
