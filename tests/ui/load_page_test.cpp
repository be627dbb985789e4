// The load page against a simulated controller: a whole load, the question before it, a line that
// spoils answers, a spoiled read-back and going on from its page, Cancel, an image with nothing to
// load, the file dialog, a load without a link, and closing the window during a transfer.
#include <QtTest>

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

#include "hexload/flash_loader.h"
#include "present/load_texts.h"
#include "simulated_window.h"
#include "tests/support/hex_file.h"
#include "ui/main/message_box.h"
#include "ui/pages/load_page.h"
#include "ui/pages/pmx_sheet.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 30000;

// An image as the file gives it and as the flash must end up holding it.
struct Image {
  // Each byte starts at 0xFF, so bytes no record covers match the padding the loader sends, and
  // PageInFlash can compare whole pages.
  Image() { bytes.fill(0xFF); }
  // Builds one record and copies it into bytes at the same address, so the file and the expected
  // flash always agree. Byte i is seed + 13 * i cut to eight bits, so seed 0x11 gives 0x11, 0x1E,
  // 0x2B and so on. address + length must stay inside FlashImage because the copy is unchecked. If
  // records overlap, the later one wins in bytes.
  void Add(std::uint16_t address, std::size_t length, std::uint8_t seed) {
    HexRecord record{address, {}};
    for (std::size_t i = 0; i < length; ++i) record.data.push_back(static_cast<std::uint8_t>(seed + 13 * i));
    std::copy(record.data.begin(), record.data.end(), bytes.begin() + address);
    records.push_back(record);
  }
  // The device's flash vector is offset by kFlashBase, while bytes starts at page 0. So page n is
  // compared at kFlashPageSize * n here and at kFlashBase + kFlashPageSize * n there.
  bool PageInFlash(int page, const std::vector<std::uint8_t>& flash) const {
    const auto first = bytes.begin() + kFlashPageSize * page;
    return std::equal(first, first + kFlashPageSize, flash.begin() + kFlashBase + kFlashPageSize * page);
  }
  FlashImage bytes;
  std::vector<HexRecord> records;
};

// Counts how many times one request name appears, for example in the list returned by
// requestsSince.
std::size_t Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

}  // namespace

// Each slot gets a fresh controller and window from init, and cleanup destroys them. Only dir_
// lives across slots, so WriteFile's default name is overwritten test after test.
class LoadPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void aLoadOfSeveralPagesEndsDoneWithTheImageInFlash();
  void aSpoiledReadBackStopsBeforeTheChecksumErase();
  void theQuestionsCancelSendsNothing();
  void theQuestionsEscapeAnswersCancel();
  void aFullImageLoadsOverALineThatSpoilsTwoPercent();
  void cancelStopsBeforeTheChecksumEraseAndTheLoadGoesOnFromItsPage();
  void aLoadWithoutALinkIsRefusedNamingThePort();
  void theFileFieldLooksReadOnly();
  void dataOnlyAboveTheLoadableRangeIsNothingToLoad();
  void browseReadsTheChosenFileAndForgetsARejectedOne();
  void closingDuringATransferAsksAndStopsAfterTheCommandOnTheLine();

 private:
  // Writes the image's records rather than its byte array, so gaps between records stay absent
  // from the file.
  QString WriteFile(const Image& image, const char* name = "firmware.hex");
  template <typename T>
  T* Child(const char* name) const {
    // Looks a widget up by objectName under the load page only. Menu items go through w_->menuItem
    // instead.
    return page_->findChild<T*>(QLatin1String(name));
  }
  QString Text(const char* label) const { return Child<QLabel>(label)->text(); }

  std::unique_ptr<SimulatedWindow> w_;
  CLoadPage* page_ = nullptr;
  QTemporaryDir dir_;
};

// The controller is started before the window opens so that the window's link finds it.
// aLoadWithoutALinkIsRefusedNamingThePort opens without one and gets a port failure.
void LoadPageTest::init() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  w_->openWindow();
  page_ = w_->window->sheet()->loadPage();
  w_->window->sheet()->setCurrentWidget(page_);
}

// Destroying the window ends its link and controller, so no traffic carries into the next slot.
void LoadPageTest::cleanup() { w_.reset(); }

QString LoadPageTest::WriteFile(const Image& image, const char* name) {
  const QString path = dir_.filePath(QLatin1String(name));
  WriteHexFile(path.toStdString(), image.records);
  return path;
}

void LoadPageTest::aLoadOfSeveralPagesEndsDoneWithTheImageInFlash() {
  QCOMPARE(Text("percentLabel"), QStringLiteral("0 %"));
  QCOMPARE(Child<QProgressBar>("loadProgress")->maximum(), 232);
  Image image;
  image.Add(0x0000, 1024, 0x11);  // pages 0 and 1
  image.Add(0x0A10, 100, 0x5A);   // part of page 5, the rest goes out as 0xFF
  page_->ChooseFile(WriteFile(image));
  // The confirmation question quotes the controller's version, so the version must be read before
  // the click.
  QTRY_VERIFY_WITH_TIMEOUT(w_->state.versionRead, kWait);
  // Taking the log size here lets requestsSince count only the load's own requests, leaving out
  // the polling done before it.
  const std::size_t before = w_->controller.log().size();

  // The question is answered through the message sink within click(), so it can be checked on the
  // very next line.
  Child<QPushButton>("loadButton")->click();
  QCOMPARE(w_->messages.questions.size(), std::size_t{1});
  QVERIFY(w_->messages.questions[0].starts_with("Загрузить программу в контроллер 0x70?"));
  QVERIFY(w_->messages.questions[0].ends_with("\nВерсия программы контроллера: 1.03."));
  QCOMPARE(Text("phaseLabel"), QStringLiteral("Запись...."));
  QCOMPARE(Text("stepLabel"), QStringLiteral("Страница 1 из 3"));
  QVERIFY(Child<QPushButton>("cancelButton")->isEnabled());
  // The link is the transfer's: neither a file nor a port or search dialog may cut in.
  QVERIFY(!Child<QPushButton>("loadButton")->isEnabled());
  QVERIFY(!Child<QPushButton>("browseButton")->isEnabled());
  QVERIFY(!w_->menuItem(QStringLiteral("COM порт"))->isEnabled());
  QVERIFY(!w_->menuItem(QStringLiteral("Поиск KVN5412-27ds"))->isEnabled());

  QTRY_COMPARE_WITH_TIMEOUT(Text("phaseLabel"), QStringLiteral("Выполнено"), kWait);
  QCOMPARE(Text("percentLabel"), QStringLiteral("100 %"));
  QCOMPARE(Child<QProgressBar>("loadProgress")->value(), 232);
  QVERIFY(Child<QPushButton>("loadButton")->isEnabled());
  QVERIFY(Child<QPushButton>("browseButton")->isEnabled());
  QVERIFY(w_->menuItem(QStringLiteral("COM порт"))->isEnabled());
  QVERIFY(!Child<QPushButton>("cancelButton")->isEnabled());
  QVERIFY(!Child<QPushButton>("resumeButton")->isEnabled());
  const std::vector<std::uint8_t> flash = w_->controller.device().flash();
  // Only pages 0, 1 and 5 hold data. The three flash-page requests below show that pages 2 to 4
  // are skipped.
  for (const int page : {0, 1, 5}) QVERIFY2(image.PageInFlash(page, flash), qPrintable(QString::number(page)));
  // The checksum erase can still be on its way once the phase reads done, so this waits for it
  // instead of asserting at once.
  QTRY_VERIFY_WITH_TIMEOUT(w_->controller.device().checksumErased(), kWait);
  const auto requests = w_->requestsSince(before);
  // 12 blocks over 3 pages is four blocks a page. Every written block is read back once, hence 12
  // reads.
  QCOMPARE(Count(requests, "flash-block"), std::size_t{12});
  QCOMPARE(Count(requests, "flash-page"), std::size_t{3});
  QCOMPARE(Count(requests, "flash-read"), std::size_t{12});
  QVERIFY(w_->messages.texts.empty());
  // The version is read again after the load and shown beside the one before.
  QTRY_COMPARE_WITH_TIMEOUT(Text("stepLabel"), QStringLiteral("Версия программы: 1.03 → 1.03"), kWait);
}

void LoadPageTest::aSpoiledReadBackStopsBeforeTheChecksumErase() {
  // The rule spoils every flash-read with certainty, but only four times. The first try plus three
  // retries uses all four, so the load stops; afterwards the line is sound and the resume
  // succeeds.
  w_->controller.faults().add(sim::FaultRule{sim::FaultKind::BadCrc, "flash-read", 1.0, 4});
  Image image;
  // Starting at 0x0200, 1024 bytes span two pages, which is why the step label says "of 2".
  image.Add(0x0200, 1024, 0x21);
  page_->ChooseFile(WriteFile(image));
  const std::size_t before = w_->controller.log().size();
  Child<QPushButton>("loadButton")->click();

  QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>("loadButton")->isEnabled(), kWait);
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  QCOMPARE(w_->messages.texts[0],
           std::string("Ошибка при чтении FLASH!\nЭтап: чтение, страница 1 (FLASH 0x7A00), блок 0 (0x7A00).\n"
                       "Причина: Ошибка CRC (CMD_ReadBlock, попыток: 4).\n"
                       "Контрольная сумма не стёрта, контроллер сохраняет прежнюю программу.\n"
                       "Загрузку можно продолжить с этой страницы."));
  // The failure comes in the read phase of the first page, so progress is still zero.
  QCOMPARE(Text("percentLabel"), QStringLiteral("0 %"));
  QCOMPARE(Child<QProgressBar>("loadProgress")->value(), 0);
  QCOMPARE(Text("phaseLabel"), QStringLiteral("Чтение...."));
  QCOMPARE(Text("stepLabel"), QStringLiteral("Страница 1 из 2, повторов: 3"));
  // The pause lets any stray request reach the log before nothing after the failure is asserted.
  QTest::qWait(300);
  auto requests = w_->requestsSince(before);
  QCOMPARE(Count(requests, "flash-read"), std::size_t{4});
  QCOMPARE(Count(requests, "flash-erase"), std::size_t{0});
  QVERIFY(!w_->controller.device().checksumErased());

  // The line is sound again: the load goes on reading from the page that failed.
  auto* resume = Child<QPushButton>("resumeButton");
  QCOMPARE(resume->text(), QStringLiteral("Продолжить с этой страницы"));
  QVERIFY(resume->isEnabled());
  const std::size_t beforeResume = w_->controller.log().size();
  resume->click();
  QTRY_COMPARE_WITH_TIMEOUT(Text("phaseLabel"), QStringLiteral("Выполнено"), kWait);
  requests = w_->requestsSince(beforeResume);
  // The resume writes nothing again. Eight reads cover the two pages at four blocks each.
  QCOMPARE(Count(requests, "flash-block"), std::size_t{0});
  QCOMPARE(Count(requests, "flash-read"), std::size_t{8});
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  // Going on does not ask the question again.
  QCOMPARE(w_->messages.questions.size(), std::size_t{1});
  QTRY_VERIFY_WITH_TIMEOUT(w_->controller.device().checksumErased(), kWait);
  QVERIFY(!resume->isEnabled());
}

void LoadPageTest::theQuestionsCancelSendsNothing() {
  Image image;
  image.Add(0x0000, 1024, 0x11);
  // 0xF000 lies above the loadable range, so it is only reported inside the question.
  image.Add(0xF000, 16, 0x22);  // left out: named in the question, no warning of its own
  page_->ChooseFile(WriteFile(image));
  const std::size_t before = w_->controller.log().size();
  // With answerOk false, the sink answers the question with Cancel.
  w_->messages.answerOk = false;
  Child<QPushButton>("loadButton")->click();
  QCOMPARE(w_->messages.questions.size(), std::size_t{1});
  QVERIFY(w_->messages.questions[0].find("Страниц для записи: 2 из 58.\n16 байт по адресам 0xF000–0xF00F") !=
          std::string::npos);
  QVERIFY(w_->messages.texts.empty());
  QVERIFY(Child<QPushButton>("loadButton")->isEnabled());
  QVERIFY(!page_->transferRunning());
  // Waiting half a second gives any wrongly started transfer time to show up in the log.
  QTest::qWait(500);
  const auto requests = w_->requestsSince(before);
  QCOMPARE(Count(requests, "flash-block"), std::size_t{0});
  QCOMPARE(Count(requests, "flash-read"), std::size_t{0});
}

// The window asks through a message box; Escape there is Cancel, which the test above follows.
void LoadPageTest::theQuestionsEscapeAnswersCancel() {
  Image image;
  image.Add(0x0000, 1024, 0x11);
  page_->ChooseFile(WriteFile(image));
  w_->messages.answerOk = false;
  Child<QPushButton>("loadButton")->click();
  QCOMPARE(w_->messages.questions.size(), std::size_t{1});
  // Builds the real box from the same text. The zero-delay timer fires once exec's event loop is
  // running and presses Escape; the box as context drops the call if it is gone.
  const std::unique_ptr<QMessageBox> box = MessageBoxSink::QuestionBox(w_->messages.questions[0], w_->window.get());
  QTimer::singleShot(0, box.get(), [&box] { QTest::keyClick(box.get(), Qt::Key_Escape); });
  QCOMPARE(box->exec(), int(QMessageBox::Cancel));
}

void LoadPageTest::aFullImageLoadsOverALineThatSpoilsTwoPercent() {
  // A 2 % chance of a bad CRC on any command, with -1 as the rule's count.
  w_->controller.faults().add(sim::FaultRule{sim::FaultKind::BadCrc, std::string(sim::kAnyCommand), 0.02, -1});
  Image image;
  image.Add(0x0000, kFlashPages * kFlashPageSize, 0x44);
  page_->ChooseFile(WriteFile(image));
  Child<QPushButton>("loadButton")->click();
  // The full image with retries takes far longer than kWait, hence 120 s.
  QTRY_COMPARE_WITH_TIMEOUT(Text("phaseLabel"), QStringLiteral("Выполнено"), 120000);
  QVERIFY2(w_->messages.texts.empty(), w_->messages.texts.empty() ? "" : w_->messages.texts.front().c_str());
  // The step label naming retries proves that the spoiled answers really were retried, not simply
  // missed.
  QVERIFY2(Text("stepLabel").contains(QStringLiteral("повторов")), qPrintable(Text("stepLabel")));
  const std::vector<std::uint8_t> flash = w_->controller.device().flash();
  for (int page = 0; page < kFlashPages; ++page) {
    QVERIFY2(image.PageInFlash(page, flash), qPrintable(QString::number(page)));
  }
}

void LoadPageTest::cancelStopsBeforeTheChecksumEraseAndTheLoadGoesOnFromItsPage() {
  Image image;
  image.Add(0x0000, 4 * kFlashPageSize, 0x55);
  page_->ChooseFile(WriteFile(image));
  Child<QPushButton>("loadButton")->click();
  // Waiting for two flash-page requests places Cancel inside the write phase.
  QTRY_VERIFY_WITH_TIMEOUT(Count(w_->requestsSince(0), "flash-page") >= 2, kWait);
  Child<QPushButton>("cancelButton")->click();
  QTRY_VERIFY_WITH_TIMEOUT(!page_->transferRunning(), kWait);
  QCOMPARE(w_->messages.texts.size(), std::size_t{1});
  QVERIFY2(w_->messages.texts[0].starts_with("Загрузка остановлена.\nЭтап: запись, страница "),
           w_->messages.texts[0].c_str());
  QVERIFY(w_->messages.texts[0].find("Контрольная сумма не стёрта") != std::string::npos);
  // After the stop, no block may go out within the next 300 ms.
  const std::size_t requests = w_->controller.log().size();
  QTest::qWait(300);
  QCOMPARE(Count(w_->requestsSince(requests), "flash-block"), std::size_t{0});
  QVERIFY(!w_->controller.device().checksumErased());
  // Fewer than four pages shows that Cancel came before the end.
  QVERIFY(Count(w_->requestsSince(0), "flash-page") < 4);

  // Resume goes on from where the load stopped. All four pages are then checked against the image.
  Child<QPushButton>("resumeButton")->click();
  QTRY_COMPARE_WITH_TIMEOUT(Text("phaseLabel"), QStringLiteral("Выполнено"), kWait);
  const std::vector<std::uint8_t> flash = w_->controller.device().flash();
  for (int page = 0; page < 4; ++page) QVERIFY2(image.PageInFlash(page, flash), qPrintable(QString::number(page)));
}

void LoadPageTest::aLoadWithoutALinkIsRefusedNamingThePort() {
  // The old window goes first, and this one is opened without starting a controller.
  w_.reset();
  w_ = std::make_unique<SimulatedWindow>();
  // Port 9 is also the COM9 that the refusal below must name.
  w_->state.portNumber = 9;  // no such port
  w_->openWindow();
  page_ = w_->window->sheet()->loadPage();
  // The first text is the port failure raised while opening, so the refusal is expected as the
  // second.
  QTRY_COMPARE_WITH_TIMEOUT(w_->messages.texts.size(), std::size_t{1}, kWait);  // the port failure
  Image image;
  image.Add(0x0000, 16, 0x01);
  page_->ChooseFile(WriteFile(image));
  Child<QPushButton>("loadButton")->click();
  QCOMPARE(w_->messages.texts.size(), std::size_t{2});
  QVERIFY2(w_->messages.texts[1].starts_with("Загрузка невозможна: нет связи с контроллером.\n"),
           w_->messages.texts[1].c_str());
  QVERIFY2(w_->messages.texts[1].find("COM9") != std::string::npos, w_->messages.texts[1].c_str());
  // A load that is refused never reaches the confirmation question.
  QVERIFY(w_->messages.questions.empty());
  QVERIFY(!page_->transferRunning());
  QVERIFY(Child<QPushButton>("browseButton")->isEnabled());
  QVERIFY(w_->menuItem(QStringLiteral("COM порт"))->isEnabled());
}

void LoadPageTest::theFileFieldLooksReadOnly() {
  auto* path = Child<QLineEdit>("pathEdit");
  QVERIFY(path->isReadOnly());
  // The edit's base colour matches the window colour, so the read-only field does not look
  // editable.
  QCOMPARE(path->palette().color(QPalette::Base), path->palette().color(QPalette::Window));
}

void LoadPageTest::dataOnlyAboveTheLoadableRangeIsNothingToLoad() {
  Image image;
  // 0x7400 is just past the loadable 0x73FF.
  image.Add(0x7400, 16, 0x01);
  // 0x600 is 1536 bytes. Together with the 16 above, that is the 1552 named in the message.
  image.Add(0xF000, 0x600, 0x02);  // the parameter areas
  const QString path = WriteFile(image);
  page_->ChooseFile(path);
  // The file is accepted on choosing it; having nothing to load is only refused at the click.
  QCOMPARE(Child<QLineEdit>("pathEdit")->text(), path);  // accepted
  const std::size_t before = w_->controller.log().size();
  Child<QPushButton>("loadButton")->click();
  QCOMPARE(w_->messages.texts,
           std::vector<std::string>{"Нет данных для загрузки!\n1552 байта по адресам 0x7400–0x740F, 0xF000–0xF5FF "
                                    "не загружаются: загружаются только адреса 0x0000–0x73FF."});
  QVERIFY(Child<QPushButton>("loadButton")->isEnabled());
  QTest::qWait(300);
  QCOMPARE(Count(w_->requestsSince(before), "flash-block"), std::size_t{0});
}

void LoadPageTest::browseReadsTheChosenFileAndForgetsARejectedOne() {
  Image image;
  image.Add(0x0000, 16, 0x01);
  const QString good = WriteFile(image);
  // This file's second record uses a type the reader rejects, as the expected message states.
  const QString bad = dir_.filePath(QStringLiteral("bad.hex"));
  QFile file(bad);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(":020000040000FA\n:0000000AF6\n:00000001FF\n");
  file.close();

  // The dialog runs modally: answer it from inside its own event loop.
  QString title;
  QStringList filters;
  QString pick;
  // browse->click() blocks inside the dialog's exec, so a 20 ms timer looks for the modal dialog
  // from within that loop.
  QTimer watcher;
  connect(&watcher, &QTimer::timeout, this, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped on first sight, so one dialog gets exactly one answer.
    watcher.stop();
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    // An empty pick stands for the user cancelling the dialog.
    if (pick.isEmpty()) {
      dialog->reject();
    } else {
      // selectFile leaves the name field alone while it has the focus: type the name as a user would.
      dialog->selectFile(pick);
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(pick);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, which is protected
    }
  });
  auto* browse = Child<QPushButton>("browseButton");
  auto* path = Child<QLineEdit>("pathEdit");
  // pick is set and the watcher started before the click, because the click only returns once the
  // dialog is closed.
  const auto browseFor = [&](const QString& chosen) {
    pick = chosen;
    watcher.start(20);
    browse->click();
  };

  browseFor(good);
  QCOMPARE(title, QStringLiteral("Выбрать HEX файл ..."));
  QCOMPARE(filters, (QStringList{QStringLiteral("KVN save (*.hex)"), QStringLiteral("All Files (*.*)")}));
  QCOMPARE(path->text(), good);
  browseFor(QString());  // cancelled: the file stays
  QCOMPARE(path->text(), good);
  QVERIFY(w_->messages.texts.empty());

  browseFor(bad);
  QCOMPARE(w_->messages.texts, std::vector<std::string>{"Формат выбранного файла неподходит для загрузки!\n"
                                                        "Строка 2: тип записи 0A не поддерживается."});
  // A rejected file clears the path rather than keeping the previous good one.
  QCOMPARE(path->text(), QString());
  Child<QPushButton>("loadButton")->click();
  // With the path cleared, loading asks for a file to be chosen.
  QCOMPARE(w_->messages.texts.back(), std::string("Неободимо выбрать HEX файл для загрузки!"));
}

void LoadPageTest::closingDuringATransferAsksAndStopsAfterTheCommandOnTheLine() {
  Image image;
  // Sixteen pages keep the transfer running long enough to close the window twice during it.
  image.Add(0x0000, 16 * kFlashPageSize, 0x33);
  page_->ChooseFile(WriteFile(image));
  // The window must be shown for close() to hide it and for isVisible to mean anything.
  w_->window->show();
  Child<QPushButton>("loadButton")->click();
  QTRY_VERIFY_WITH_TIMEOUT(Count(w_->requestsSince(0), "flash-page") >= 1, kWait);

  w_->messages.answerOk = false;
  // Closing asks first. A Cancel answer keeps the window open and the load running.
  w_->window->close();
  // The load's own confirmation is the first question, so the close question is the second.
  QCOMPARE(w_->messages.questions.size(), std::size_t{2});  // the load's own question first
  QCOMPARE(w_->messages.questions.back(), std::string(kCloseDuringTransferText));
  QVERIFY(w_->window->isVisible());
  QVERIFY(page_->transferRunning());
  const std::size_t blocks = Count(w_->requestsSince(0), "flash-block");
  // The refused close must not pause the transfer: new blocks keep arriving.
  QTRY_VERIFY_WITH_TIMEOUT(Count(w_->requestsSince(0), "flash-block") > blocks, kWait);

  w_->messages.answerOk = true;
  // Accepting stops the engine and the transfer before close() returns, as the checks right after
  // it show.
  w_->window->close();
  QCOMPARE(w_->messages.questions.size(), std::size_t{3});
  QVERIFY(!w_->window->isVisible());
  QVERIFY(!w_->state.engineRunning);
  QVERIFY(!w_->state.TransferActive());
  QVERIFY(!page_->transferRunning());
  QVERIFY(w_->messages.texts.empty());  // a stop the user asked for is no failure
  // Nothing more may reach the controller once the window is closed.
  const std::size_t requests = w_->controller.log().size();
  QTest::qWait(300);
  QCOMPARE(w_->controller.log().size(), requests);
  // The load was cut short, so the checksum stays and fewer than sixteen pages were written.
  QVERIFY(!w_->controller.device().checksumErased());
  QVERIFY(Count(w_->requestsSince(0), "flash-page") < 16);
}

// Builds the QApplication and runs every private slot in order, with init and cleanup around each.
QTEST_MAIN(LoadPageTest)
#include "load_page_test.moc"
