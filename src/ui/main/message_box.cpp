#include "ui/main/message_box.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <iostream>

namespace kvn {
namespace {

bool NobodyCanSeeABox() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

void MessageBoxSink::showMessage(const std::string& text) {
  if (NobodyCanSeeABox()) {
    std::cerr << "kvn5412ds: " << text << std::endl;
    return;
  }
  QMessageBox box(QMessageBox::Warning, QStringLiteral("KVN5412-27ds"),
                  QString::fromStdString(text), QMessageBox::Ok, owner_);
  box.exec();
}

bool MessageBoxSink::askOkCancel(const std::string& text) {
  if (NobodyCanSeeABox()) {
    std::cerr << "kvn5412ds: " << text << " (cancelled: no one can answer)" << std::endl;
    return false;
  }
  return QuestionBox(text, owner_)->exec() == QMessageBox::Ok;
}

std::unique_ptr<QMessageBox> MessageBoxSink::QuestionBox(const std::string& text, QWidget* owner) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("KVN5412-27ds"),
                                           QString::fromStdString(text), QMessageBox::Ok | QMessageBox::Cancel,
                                           owner);
  box->setEscapeButton(QMessageBox::Cancel);
  return box;
}

}  // namespace kvn
