// Qt's own texts in the window's language: the program installs Qt's Russian translation.
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "ui/main/qt_translation.h"

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void messageBoxButtonsSpeakRussian() {
    QVERIFY(kvn::InstallQtTranslation(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, QStringLiteral("KVN5412-27ds"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
  }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
