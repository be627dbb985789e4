// The window's commissioning report: it reads every block again with progress while the window
// goes on, writes the PDF from the controller's own bytes, and names a block it could not read.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QPrinter>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "app/param_file.h"
#include "link/commands.h"
#include "simulated_window.h"
#include "ui/main/report_commands.h"
#include "ui/main/report_note_dlg.h"
#include "ui/pages/pmx_sheet.h"

using namespace kvn;
using namespace kvn::test;

namespace {

// Timeout in milliseconds for the QTRY waits, 30000 ms being 30 s; the test whose regulation read
// gets no answer waits twice this.
constexpr int kWait = 30000;

// Runs pdftotext from the configured path with UTF-8 output and "-" as the target, so the text
// comes back on standard output rather than in a file.
QString PdfText(const QString& path) {
  QProcess pdftotext;
  pdftotext.start(QStringLiteral(PDFTOTEXT_PATH), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                   QStringLiteral("-")});
  // An empty result makes every later contains() check fail, and the QVERIFY2 messages then print
  // that empty text.
  if (!pdftotext.waitForFinished(30000)) return {};
  return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

}  // namespace

// Each slot builds its own window and simulated controller through start(), and cleanup() drops
// them; folder_ lives as long as the test object, so every slot writes into one temporary folder
// under its own file name.
class CommissioningReportTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { w_.reset(); }

  void readsEveryBlockAgainThenWritesThePdfFromTheControllersBytes();
  void aBlockTheControllerDoesNotGiveIsNamed();
  void printingDrawsTheSamePagesOnThePrinter();
  void aReferenceFileAddsTheComparison();
  void aReferenceThatCannotBeReadStopsTheReportBeforeItReads();
  void theQuestionAsksForAReferenceOnlyWhenTicked();

 private:
  // Fails the slot unless the pdftotext path is configured, then waits until the window has read
  // all four blocks, so each report starts from a window that already holds the controller's
  // values.
  void start();
  std::unique_ptr<SimulatedWindow> w_;
  QTemporaryDir folder_;
};

void CommissioningReportTest::start() {
  QVERIFY(QString(PDFTOTEXT_PATH) != QString());
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  w_->openWindow();
  QTRY_VERIFY_WITH_TIMEOUT(w_->state.settingsRead && w_->state.regulationRead && w_->state.calibrationRead &&
                               w_->state.versionRead,
                           kWait);
}

void CommissioningReportTest::readsEveryBlockAgainThenWritesThePdfFromTheControllersBytes() {
  start();
  QVERIFY(w_->menuItem(QStringLiteral("Отчёт...")) != nullptr);
  QVERIFY(w_->menuItem(QStringLiteral("Печать...")) != nullptr);
  // A typed, unwritten loss time: the report shows what the controller holds, and says so.
  QLineEdit* lossTime = w_->edit("lossTimeEdit");
  // Byte 1 of the simulated settings block is taken before anything is typed; this is the value
  // the PDF must show for the loss time.
  const QString controllerValue = QString::number(w_->controller.device().block(sim::Block::Settings).at(1));
  TypeInto(lossTime, QStringLiteral("77"));
  // The menu commits the visible page before any command, as a focus change does.
  w_->window->sheet()->CommitVisiblePage();
  // After the commit the window's copy holds 77 while the controller still holds controllerValue;
  // the report must print the controller's value and note the difference.
  QCOMPARE(int(w_->state.settingsCopy.lossTime), 77);

  // Only requests logged after this index count, so reads made by start() cannot satisfy the
  // checks below.
  const std::size_t from = w_->controller.log().size();
  const QString path = folder_.filePath(QStringLiteral("станция.pdf"));
  w_->window->reports()->WritePdf(path, QStringLiteral("Насосная №3"));
  // WritePdf returns while the reads are still running: the report is busy and its progress dialog
  // already exists.
  QVERIFY(w_->window->reports()->busy());
  QVERIFY(w_->window->findChild<QProgressDialog*>(QStringLiteral("reportProgress")) != nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(!w_->window->reports()->busy(), kWait);
  QVERIFY(QFile::exists(path));
  // The progress dialog may still exist for a moment after busy() turns false, so its removal is
  // polled.
  QTRY_VERIFY(w_->window->findChild<QProgressDialog*>(QStringLiteral("reportProgress")) == nullptr);
  QCOMPARE(w_->label("writeStatusLine")->text(), QStringLiteral("Отчёт сохранён: ") + path);

  const std::vector<std::string> requests = w_->requestsSince(from);
  // Each of the four reads must appear among the new requests; their order is not checked.
  for (const char* read : {"read-settings", "read-regulation", "read-calibration", "read-version"}) {
    QVERIFY2(std::find(requests.begin(), requests.end(), read) != requests.end(), read);
  }
  const QString text = PdfText(path);
  QVERIFY2(text.contains(QStringLiteral("Насосная №3")), qPrintable(text));
  QVERIFY(text.contains(QStringLiteral("KVN5412-27ds, ПО 1.03, серийный № 15.07.001, адрес 0x70")));
  // pdftotext writes the label, a blank line and then the value, so the value is matched as a
  // whole line (for example "\n5\n" when the controller holds 5).
  QVERIFY2(text.contains(QStringLiteral("\nВремя отсутствия связи\n\n") + controllerValue + QStringLiteral("\n")),
           qPrintable(controllerValue + QStringLiteral(" in ") + text.left(1500)));
  QVERIFY(!text.contains(QStringLiteral("\n77\n")));
  QVERIFY(text.contains(QStringLiteral("изменения, не записанные в контроллер")));
  // Reading every block again does not overwrite what the user typed into the page.
  QCOMPARE(lossTime->text(), QStringLiteral("77"));
}

void CommissioningReportTest::aBlockTheControllerDoesNotGiveIsNamed() {
  start();
  // The simulated controller gives no answer to read-regulation, so that one block stays unread.
  w_->controller.faults().add(sim::FaultRule{sim::FaultKind::Silence, "read-regulation"});
  const QString path = folder_.filePath(QStringLiteral("без регулирования.pdf"));
  w_->window->reports()->WritePdf(path, QString());
  QTRY_VERIFY_WITH_TIMEOUT(!w_->window->reports()->busy(), 2 * kWait);
  // The status line counts the blocks that could not be read, here one.
  QCOMPARE(w_->label("writeStatusLine")->text(),
           QStringLiteral("Отчёт сохранён: ") + path + QStringLiteral(" (не прочитано блоков: 1)"));
  const QString text = PdfText(path);
  QVERIFY2(text.contains(QStringLiteral("Параметры регулирования: Нет ответа")), qPrintable(text));
  // The blocks after the silent one still reach the PDF: the report carries on past it.
  QVERIFY(text.contains(QStringLiteral("Калибровочные константы")));
  // A missing block is reported in the PDF and the status line, with no message box.
  QVERIFY(w_->messages.texts.empty());
}

// A printer that prints into a PDF file stands in for the one the print dialog gives.
void CommissioningReportTest::printingDrawsTheSamePagesOnThePrinter() {
  start();
  const QString path = folder_.filePath(QStringLiteral("printed.pdf"));
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  w_->window->reports()->Print(printer, QStringLiteral("Печать"));
  QTRY_VERIFY_WITH_TIMEOUT(!w_->window->reports()->busy(), kWait);
  QCOMPARE(w_->label("writeStatusLine")->text(), QStringLiteral("Отчёт отправлен на печать"));
  const QString text = PdfText(path);
  // "Стр. 1 из " shows that the page footer is also drawn on the printer.
  QVERIFY2(text.contains(QStringLiteral("Стр. 1 из ")), qPrintable(text.left(800)));
  QVERIFY(text.contains(QStringLiteral("KVN5412-27ds, ПО 1.03, серийный № 15.07.001, адрес 0x70")));
  QVERIFY(text.contains(QStringLiteral("Калибровочные константы")));
}

// A parameter file of the controller's blocks as read with the loss time changed: the one difference.
void CommissioningReportTest::aReferenceFileAddsTheComparison() {
  start();
  LinkState reference;
  {
    // The three received blocks are copied together under the state's link lock.
    std::lock_guard lock(w_->state.linkLock);
    reference.settingsCopy = w_->state.settingsRx;
    reference.regulationCopy = w_->state.regulationRx;
    reference.calibrationCopy = w_->state.calibrationRx;
  }
  const int controllerValue = reference.settingsCopy.lossTime;
  // The file differs in the loss time alone: a controller value of 5 becomes 12 in the file.
  reference.settingsCopy.lossTime = static_cast<std::uint8_t>(controllerValue + 7);
  reference.paramFilePath = folder_.filePath(QStringLiteral("эталон.sav")).toStdString();
  // SaveParameterFile returns a false value when the file is saved.
  QVERIFY(!SaveParameterFile(reference));

  const QString path = folder_.filePath(QStringLiteral("сравнение.pdf"));
  w_->window->reports()->WritePdf(path, QString(), QString::fromStdString(reference.paramFilePath));
  QTRY_VERIFY_WITH_TIMEOUT(!w_->window->reports()->busy(), kWait);
  const QString text = PdfText(path);
  QVERIFY2(text.contains(QStringLiteral("Сравнение с файлом")), qPrintable(text.right(1500)));
  QVERIFY(text.contains(QString::fromStdString(reference.paramFilePath)));
  QVERIFY2(text.contains(QStringLiteral("Различий: 1")), qPrintable(text.right(1500)));
  // The comparison prints the file's value in seconds, controllerValue + 7.
  QVERIFY(text.contains(QStringLiteral("%1 сек").arg(controllerValue + 7)));
}

void CommissioningReportTest::aReferenceThatCannotBeReadStopsTheReportBeforeItReads() {
  start();
  const QString odd = folder_.filePath(QStringLiteral("короткий.sav"));
  QFile file(odd);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // A file of 451 zero bytes is rejected with the wrong-length fault.
  file.write(QByteArray(451, '\0'));
  file.close();
  const QString path = folder_.filePath(QStringLiteral("не составлен.pdf"));
  w_->window->reports()->WritePdf(path, QString(), odd);
  // The reference is checked synchronously, before any block is read: the report is not busy,
  // shows no progress dialog and writes no PDF.
  QVERIFY(!w_->window->reports()->busy());
  QVERIFY(w_->window->findChild<QProgressDialog*>(QStringLiteral("reportProgress")) == nullptr);
  // Exactly one message is shown, the same text the file-error helper builds for this path.
  QCOMPARE(w_->messages.texts, std::vector<std::string>{FileFaultText(FileFault::WrongLength, odd.toStdString())});
  QVERIFY(!QFile::exists(path));
}

void CommissioningReportTest::theQuestionAsksForAReferenceOnlyWhenTicked() {
  // Needs no controller: only the dialog's own widgets are checked.
  ReportNoteDlg dialog(nullptr);
  auto* compare = dialog.findChild<QCheckBox*>(QStringLiteral("reportCompareCheck"));
  auto* reference = dialog.findChild<QLineEdit*>(QStringLiteral("reportReferenceEdit"));
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  QVERIFY(compare && reference && buttons);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  QVERIFY(!compare->isChecked());
  QVERIFY(!reference->isEnabled());
  QVERIFY(ok->isEnabled());

  compare->setChecked(true);
  QVERIFY(reference->isEnabled());
  QVERIFY2(!ok->isEnabled(), "a ticked comparison needs a file");
  reference->setText(QStringLiteral("/tmp/эталон.sav"));
  QVERIFY(ok->isEnabled());
  QCOMPARE(dialog.referencePath(), QStringLiteral("/tmp/эталон.sav"));
  compare->setChecked(false);
  // Unticking makes referencePath() empty even though the edit still holds the text.
  QCOMPARE(dialog.referencePath(), QString());
}

QTEST_MAIN(CommissioningReportTest)
#include "commissioning_report_test.moc"
