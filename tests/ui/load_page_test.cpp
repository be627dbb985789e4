// The load page against a simulated controller: a whole load, a spoiled read-back, an image with
// nothing to load, the file dialog, and closing the window during a transfer.
#include <QtTest>

#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

#include "hexload/flash_loader.h"
#include "present/load_texts.h"
#include "simulated_window.h"
#include "tests/support/hex_file.h"
#include "ui/pages/load_page.h"
#include "ui/pages/pmx_sheet.h"

using namespace kvn;
using namespace kvn::test;

namespace {

constexpr int kWait = 30000;

// An image as the file gives it and as the flash must end up holding it.
struct Image {
  Image() { bytes.fill(0xFF); }
  void Add(std::uint16_t address, std::size_t length, std::uint8_t seed) {
    HexRecord record{address, {}};
    for (std::size_t i = 0; i < length; ++i) record.data.push_back(static_cast<std::uint8_t>(seed + 13 * i));
    std::copy(record.data.begin(), record.data.end(), bytes.begin() + address);
    records.push_back(record);
  }
  bool PageInFlash(int page, const std::vector<std::uint8_t>& flash) const {
    const auto first = bytes.begin() + kFlashPageSize * page;
    return std::equal(first, first + kFlashPageSize, flash.begin() + kFlashBase + kFlashPageSize * page);
  }
  FlashImage bytes;
  std::vector<HexRecord> records;
};

std::size_t Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

}  // namespace

class LoadPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void aLoadOfSeveralPagesEndsDoneWithTheImageInFlash();
  void aSpoiledReadBackStopsBeforeTheChecksumErase();
  void dataOnlyAboveTheLoadableRangeIsNothingToLoad();
  void browseReadsTheChosenFileAndForgetsARejectedOne();
  void closingDuringATransferAsksAndStopsAfterTheCommandOnTheLine();

 private:
  QString WriteFile(const Image& image, const char* name = "firmware.hex");
  template <typename T>
  T* Child(const char* name) const {
    return page_->findChild<T*>(QLatin1String(name));
  }
  QString Text(const char* label) const { return Child<QLabel>(label)->text(); }

  std::unique_ptr<SimulatedWindow> w_;
  CLoadPage* page_ = nullptr;
  QTemporaryDir dir_;
};

void LoadPageTest::init() {
  w_ = std::make_unique<SimulatedWindow>();
  QVERIFY(w_->startController());
  w_->openWindow();
  page_ = w_->window->sheet()->loadPage();
  w_->window->sheet()->setCurrentWidget(page_);
}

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
  const std::size_t before = w_->controller.log().size();

  Child<QPushButton>("loadButton")->click();
  QCOMPARE(Text("phaseLabel"), QStringLiteral("Запись...."));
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
  const std::vector<std::uint8_t> flash = w_->controller.device().flash();
  for (const int page : {0, 1, 5}) QVERIFY2(image.PageInFlash(page, flash), qPrintable(QString::number(page)));
  QTRY_VERIFY_WITH_TIMEOUT(w_->controller.device().checksumErased(), kWait);
  const auto requests = w_->requestsSince(before);
  QCOMPARE(Count(requests, "flash-block"), std::size_t{12});
  QCOMPARE(Count(requests, "flash-page"), std::size_t{3});
  QCOMPARE(Count(requests, "flash-read"), std::size_t{12});
  QVERIFY(w_->messages.texts.empty());
}

void LoadPageTest::aSpoiledReadBackStopsBeforeTheChecksumErase() {
  w_->controller.faults().add(sim::FaultRule{sim::FaultKind::BadCrc, "flash-read", 1.0, 1});
  Image image;
  image.Add(0x0200, 1024, 0x21);
  page_->ChooseFile(WriteFile(image));
  const std::size_t before = w_->controller.log().size();
  Child<QPushButton>("loadButton")->click();

  QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>("loadButton")->isEnabled(), kWait);
  QCOMPARE(w_->messages.texts, std::vector<std::string>{"Ошибка при чтении FLASH!"});
  QCOMPARE(Text("percentLabel"), QStringLiteral("0 %"));
  QCOMPARE(Child<QProgressBar>("loadProgress")->value(), 0);
  QCOMPARE(Text("phaseLabel"), QStringLiteral("Чтение...."));
  QTest::qWait(300);
  const auto requests = w_->requestsSince(before);
  QCOMPARE(Count(requests, "flash-read"), std::size_t{1});
  QCOMPARE(Count(requests, "flash-erase"), std::size_t{0});
  QVERIFY(!w_->controller.device().checksumErased());
}

void LoadPageTest::dataOnlyAboveTheLoadableRangeIsNothingToLoad() {
  Image image;
  image.Add(0x7400, 16, 0x01);
  image.Add(0xF000, 0x600, 0x02);  // the parameter areas
  const QString path = WriteFile(image);
  page_->ChooseFile(path);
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
  const QString bad = dir_.filePath(QStringLiteral("bad.hex"));
  QFile file(bad);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(":020000040000FA\n:0000000AF6\n:00000001FF\n");
  file.close();

  // The dialog runs modally: answer it from inside its own event loop.
  QString title;
  QStringList filters;
  QString pick;
  QTimer watcher;
  connect(&watcher, &QTimer::timeout, this, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    watcher.stop();
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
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
  QCOMPARE(path->text(), QString());
  Child<QPushButton>("loadButton")->click();
  QCOMPARE(w_->messages.texts.back(), std::string("Неободимо выбрать HEX файл для загрузки!"));
}

void LoadPageTest::closingDuringATransferAsksAndStopsAfterTheCommandOnTheLine() {
  Image image;
  image.Add(0x0000, 16 * kFlashPageSize, 0x33);
  page_->ChooseFile(WriteFile(image));
  w_->window->show();
  Child<QPushButton>("loadButton")->click();
  QTRY_VERIFY_WITH_TIMEOUT(Count(w_->requestsSince(0), "flash-page") >= 1, kWait);

  w_->messages.answerOk = false;
  w_->window->close();
  QCOMPARE(w_->messages.questions, std::vector<std::string>{kCloseDuringTransferText});
  QVERIFY(w_->window->isVisible());
  QVERIFY(page_->transferRunning());
  const std::size_t blocks = Count(w_->requestsSince(0), "flash-block");
  QTRY_VERIFY_WITH_TIMEOUT(Count(w_->requestsSince(0), "flash-block") > blocks, kWait);

  w_->messages.answerOk = true;
  w_->window->close();
  QCOMPARE(w_->messages.questions.size(), std::size_t{2});
  QVERIFY(!w_->window->isVisible());
  QVERIFY(!w_->state.engineRunning);
  QVERIFY(!w_->state.TransferActive());
  QVERIFY(!page_->transferRunning());
  QVERIFY(w_->messages.texts.empty());  // a stop the user asked for is no failure
  const std::size_t requests = w_->controller.log().size();
  QTest::qWait(300);
  QCOMPARE(w_->controller.log().size(), requests);
  QVERIFY(!w_->controller.device().checksumErased());
  QVERIFY(Count(w_->requestsSince(0), "flash-page") < 16);
}

QTEST_MAIN(LoadPageTest)
#include "load_page_test.moc"
