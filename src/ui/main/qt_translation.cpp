#include "ui/main/qt_translation.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace kvn {

bool InstallQtTranslation(QCoreApplication& app) {
  // Owned by the application, so it lives as long as the texts it translates.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace kvn
