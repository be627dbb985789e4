#include "ui/main/file_commands.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "app/manual_places.h"
#include "app/param_check.h"
#include "app/param_file.h"
#include "present/file_questions.h"
#include "present/manual_text.h"

namespace kvn {
namespace {

const QStringList& FileFilters() {
  static const QStringList filters{QStringLiteral("KVN save (*.sav)"),
                                   QStringLiteral("All Files (*.*)")};
  return filters;
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Through Qt's own conversion: a path's characters are bytes on Linux and wide ones on Windows.
QString DisplayPath(const std::filesystem::path& path) {
  return QDir::toNativeSeparators(QFileInfo(path).filePath());
}

// The folders as they are when help is asked for: the current one may have changed since start.
std::vector<std::filesystem::path> ManualPlacesNow() {
  return ManualPlaces(LocalPath(QDir::currentPath()),
                      LocalPath(QCoreApplication::applicationDirPath()));
}

}  // namespace

bool FileCommands::Open() {
  const QString path = QFileDialog::getOpenFileName(
      owner_, QStringLiteral("Открыть Файл..."), QString(), FileFilters().join(QStringLiteral(";;")));
  // A path the name field cannot hold is neither loaded nor kept: every later Save would fail.
  const std::string chosen = LocalPath(path);
  if (path.isEmpty() || !ParamFilePathFits(chosen)) return false;
  // A set the pages could not have made would reach the controller with the next write: it is
  // loaded only when the user says so, and not loading it is the default answer.
  return OpenParameterFile(state_, chosen, messages_, [this, &chosen](const LinkState& loaded) {
    const FieldProblems problems = CheckParameterSet(loaded);
    return problems.empty() ||
           messages_.askYesNo(ImplausibleFileQuestion(chosen, problems), kLoadAnswer, kDoNotLoadAnswer);
  });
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
  const QString path = dialog.selectedFiles().constFirst();
  const std::string chosen = LocalPath(path);
  if (!ParamFilePathFits(chosen)) return;
  // The question is the window's own, so that it reads as every other question of the tool.
  if (QFile::exists(path) &&
      !messages_.askOkCancel(ReplaceFileQuestion(QDir::toNativeSeparators(path).toStdString()))) {
    return;
  }
  state_.paramFilePath = chosen;
  SaveParameters(state_, messages_);
}

void FileCommands::OpenManual() {
  const QString path = ManualPath();
  if (path.isEmpty()) {
    std::vector<std::string> searched;
    for (const QString& candidate : ManualSearchPaths()) {
      searched.push_back(QDir::toNativeSeparators(candidate).toStdString());
    }
    messages_.showMessage(ManualMissingText(searched));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
    messages_.showMessage(ManualNotOpenedText(QDir::toNativeSeparators(path).toStdString()));
  }
}

QStringList FileCommands::ManualSearchPaths() {
  QStringList paths;
  for (const std::filesystem::path& place : ManualPlacesNow()) paths.push_back(DisplayPath(place));
  return paths;
}

QString FileCommands::ManualPath() {
  const auto found = FindManual(ManualPlacesNow());
  return found ? DisplayPath(*found) : QString();
}

}  // namespace kvn
