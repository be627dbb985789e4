// Qt's own texts (file dialogs, message-box buttons) in the window's language, Russian.
#pragma once

#include <QCoreApplication>

namespace kvn {

// Installs Qt's Russian translation from Qt's translations folder; false when it is not there
// (the Debian package qt6-translations-l10n brings it), and Qt then keeps its English texts.
bool InstallQtTranslation(QCoreApplication& app);

}  // namespace kvn
