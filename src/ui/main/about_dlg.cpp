/*
 * Builds the About box as a fixed-size dialog. Its children are placed in dialog units taken from
 * the dialog font, so the layout scales with that font's metrics. OK is the default button and
 * accepts.
 */
#include "ui/main/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "present/version_text.h"
#include "ui/main/dialog_units.h"
#include "ui/main/resources.h"

namespace kvn {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("О программе"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  const DialogUnits du;
  setFixedSize(du.size(235, 59));

  auto* icon = new QLabel(this);
  icon->setPixmap(AppIcon().pixmap(32, 32));
  // The icon's position is in dialog units, but its size stays 32 by 32 pixels to match the pixmap
  // drawn from the application icon.
  icon->setGeometry(du.x(14), du.y(14), 32, 32);

  auto* name = new QLabel(QString::fromStdString(AboutNameText()), this);
  name->setGeometry(du.rect(46, 15, 119, 8));
  auto* notice = new QLabel(QStringLiteral("Сервисная программа"), this);
  notice->setGeometry(du.rect(46, 32, 119, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(du.rect(178, 7, 50, 16));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace kvn
