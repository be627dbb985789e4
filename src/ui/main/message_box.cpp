/*
 * Each public call first checks the Qt platform. On offscreen or minimal it writes the text to
 * stderr, and any question returns false. Otherwise it runs a modal box parented to owner_, and
 * the two questions build theirs through the static QuestionBox and ChoiceBox.
 */
#include "ui/main/message_box.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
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
  // Escape or the close button gives Cancel, so only the OK button returns true.
  return QuestionBox(text, owner_)->exec() == QMessageBox::Ok;
}

bool MessageBoxSink::askYesNo(const std::string& text, const std::string& yes, const std::string& no) {
  if (NobodyCanSeeABox()) {
    std::cerr << "kvn5412ds: " << text << " (" << no << ": no one can answer)" << std::endl;
    return false;
  }
  const std::unique_ptr<QMessageBox> box = ChoiceBox(text, yes, no, owner_);
  box->exec();
  // A null clicked button counts as refusal; otherwise only the button added with AcceptRole, the
  // yes text, returns true.
  return box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}

std::unique_ptr<QMessageBox> MessageBoxSink::ChoiceBox(const std::string& text, const std::string& yes,
                                                       const std::string& no, QWidget* owner) {
  // NoButton: the two answers added next are the box's only buttons.
  auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("KVN5412-27ds"),
                                           QString::fromStdString(text), QMessageBox::NoButton, owner);
  box->addButton(QString::fromStdString(yes), QMessageBox::AcceptRole);
  QPushButton* refuse = box->addButton(QString::fromStdString(no), QMessageBox::RejectRole);
  // The refusing button takes both Enter and Escape, so a stray key press answers no rather than
  // yes.
  box->setDefaultButton(refuse);
  box->setEscapeButton(refuse);
  return box;
}

std::unique_ptr<QMessageBox> MessageBoxSink::QuestionBox(const std::string& text, QWidget* owner) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("KVN5412-27ds"),
                                           QString::fromStdString(text), QMessageBox::Ok | QMessageBox::Cancel,
                                           owner);
  box->setEscapeButton(QMessageBox::Cancel);
  return box;
}

}  // namespace kvn
