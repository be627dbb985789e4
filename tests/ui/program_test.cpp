// The program kvn5412ds as a user starts it: options, and a headless run against the simulated
// controller that ends with a screenshot.
#include <QtTest>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "present/trend_texts.h"

namespace {

// Outcome of one run: exitCode stays -1 when the program was killed after the timeout or ended
// abnormally, so such a run never matches the 0, 1 or 2 the tests expect; out and err stay empty
// after a timeout.
struct Run {
  int exitCode = -1;
  QString out;
  QString err;
};

// Starts the binary whose path the build passes in KVN5412DS_PROGRAM and waits up to timeoutMs. On
// timeout it kills the process and waits again, so the QProcess is not destroyed while the child
// still runs. An empty folder leaves the child in the test's own working directory.
Run RunProgram(const QStringList& arguments, const QString& folder = {},
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               int timeoutMs = 60000) {
  QProcess process;
  process.setProcessEnvironment(environment);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(QStringLiteral(KVN5412DS_PROGRAM), arguments);
  Run run;
  // The output is read only after a normal finish, so a hung program yields an empty Run rather
  // than partial text.
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// The offscreen platform lets the program open its window and grab it with no display attached.
QProcessEnvironment Headless() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return environment;
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void helpNamesTheArgumentsAndOptions();
  void versionIsPrinted();
  void unknownOptionsAreRefused_data();
  void unknownOptionsAreRefused();
  void screenshotOfTheSimulatedController();
  void screenshotGivesUpWhenNothingAnswers();
  void screenshotShowsTheTabAskedFor();
  void screenshotWithTrendsShowsTheTrendsWindow();
};

void ProgramTest::helpNamesTheArgumentsAndOptions() {
  // With every display variable removed, --help must still succeed, so printing help cannot depend
  // on a GUI platform being available.
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.remove(QStringLiteral("DISPLAY"));
  noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
  noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
  const Run run = RunProgram({QStringLiteral("--help")}, {}, noDisplay);
  QCOMPARE(run.exitCode, 0);
  for (const char* word : {"ADDRESS", "PORT", "--simulate", "--screenshot", "--tab", "--trends", "--version"}) {
    QVERIFY2(run.out.contains(QLatin1String(word)), word);
  }
  // Without a parameter file in the working directory, help shows the built-in address default 70.
  QVERIFY(run.out.contains(QStringLiteral("(default 70,")));

  // The defaults are the parameter file's, when there is one: address 0x2F, COM4, 9600 baud.
  QTemporaryDir folder;
  // A 452-byte parameter file, the same size start-up writes, with the file name at offset 0 and
  // setting bytes at 260, 264, 268 and 272. Help must then report address 2F, port 4 and 9600
  // baud, each marked as coming from this file.
  QByteArray file(452, '\0');
  file.replace(0, 15, "KVN5412-27d.sav");
  file[260] = 0x2F;
  file[264] = 4;
  file[268] = 0;
  file[272] = 25;
  QFile saved(folder.filePath(QStringLiteral("KVN5412-27d.sav")));
  QVERIFY(saved.open(QIODevice::WriteOnly));
  saved.write(file);
  saved.close();
  const Run withFile = RunProgram({QStringLiteral("--help")}, folder.path(), noDisplay);
  QCOMPARE(withFile.exitCode, 0);
  // The output is attached to the failure message, so a mismatch shows what help actually printed.
  QVERIFY2(withFile.out.contains(QStringLiteral("(default 2F, from KVN5412-27d.sav")), qPrintable(withFile.out));
  QVERIFY(withFile.out.contains(QStringLiteral("(default 4, from KVN5412-27d.sav")));
  QVERIFY(withFile.out.contains(QStringLiteral("The baud rate (9600, from KVN5412-27d.sav")));
}

void ProgramTest::versionIsPrinted() {
  const Run run = RunProgram({QStringLiteral("--version")});
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.out, QStringLiteral("kvn5412ds 1.3\n"));
}

void ProgramTest::unknownOptionsAreRefused_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("named");
  // Each row pairs a command line with text the single error line must contain. For example, 1FF
  // is refused as above F7, and port 99 as outside 1 to 10.
  QTest::newRow("unknown") << QStringList{"70", "--colour"} << "--colour";
  QTest::newRow("screenshot without a file") << QStringList{"--screenshot"} << "--screenshot";
  QTest::newRow("tab out of range") << QStringList{"--tab", "5"} << "--tab";
  QTest::newRow("address above F7") << QStringList{"1FF"} << "ADDRESS 1FF is above F7";
  QTest::newRow("port above 10") << QStringList{"70", "99"} << "PORT 99: give the number n of COMn, 1 to 10";
}

void ProgramTest::unknownOptionsAreRefused() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, named);
  QTemporaryDir folder;
  const Run run = RunProgram(arguments, folder.path(), Headless());
  // A refused command line exits with 2 and writes exactly one line to stderr. The missing
  // parameter file shows the refusal comes before start-up creates it.
  QCOMPARE(run.exitCode, 2);
  QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
  QVERIFY(run.err.contains(named));
  QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("KVN5412-27d.sav"))));
}

void ProgramTest::screenshotOfTheSimulatedController() {
  QTemporaryDir folder;
  const QString picture = folder.filePath(QStringLiteral("window.png"));
  const Run run = RunProgram({QStringLiteral("--simulate"), QStringLiteral("--screenshot"), picture},
                             folder.path(), Headless());
  QCOMPARE(run.exitCode, 0);
  // On success the program prints only the written picture's path. A picture wider than it is tall
  // means the main window was drawn.
  QCOMPARE(run.out.trimmed(), picture);
  const QImage image(picture);
  QVERIFY(!image.isNull());
  QVERIFY(image.width() > image.height());
  // Start-up created the default parameter file in the current folder.
  QCOMPARE(QFileInfo(folder.filePath(QStringLiteral("KVN5412-27d.sav"))).size(), qint64{452});
}

void ProgramTest::screenshotGivesUpWhenNothingAnswers() {
  QTemporaryDir folder;
  QProcessEnvironment environment = Headless();
  // KVN_COM9 points port 9 at a device path that does not exist. Opening the port fails, the run
  // exits with 1, reports why and writes no picture.
  environment.insert(QStringLiteral("KVN_COM9"), QStringLiteral("/nonexistent/kvn-tty"));
  const QString picture = folder.filePath(QStringLiteral("window.png"));
  const Run run = RunProgram({QStringLiteral("--screenshot"), picture, QStringLiteral("70"),
                              QStringLiteral("9")},
                             folder.path(), environment);
  QCOMPARE(run.exitCode, 1);
  QVERIFY(run.err.contains(QStringLiteral("Указанный COM порт не существует!")));
  QVERIFY(run.err.contains(QStringLiteral("no screenshot written")));
  QVERIFY(!QFile::exists(picture));
}

// The live column changes from run to run; the sheet beside it shows the chosen tab.
void ProgramTest::screenshotShowsTheTabAskedFor() {
  QTemporaryDir folder;
  QImage sheets[2];
  const char* tabs[2] = {"1", "3"};
  for (int i = 0; i < 2; ++i) {
    const QString picture = folder.filePath(QStringLiteral("tab%1.png").arg(tabs[i]));
    const Run run = RunProgram({QStringLiteral("--simulate"), QStringLiteral("--tab"),
                                QLatin1String(tabs[i]), QStringLiteral("--screenshot"), picture},
                               folder.path(), Headless());
    QCOMPARE(run.exitCode, 0);
    const QImage image(picture);
    QVERIFY(!image.isNull());
    // Only the right third and top half are compared, the part showing the chosen tab. The rest of
    // the window holds live values that differ between runs, so whole pictures cannot be compared.
    sheets[i] = image.copy(image.width() * 2 / 3, 0, image.width() / 3, image.height() / 2);
  }
  QCOMPARE(sheets[0].size(), sheets[1].size());
  // Different sheet pixels for tabs 1 and 3 show that --tab reached the page shown.
  QVERIFY(sheets[0] != sheets[1]);
}

// Each channel's colour appears beyond the legend's short sample line: the series are drawn.
void ProgramTest::screenshotWithTrendsShowsTheTrendsWindow() {
  QTemporaryDir folder;
  const QString picture = folder.filePath(QStringLiteral("trends.png"));
  const Run run = RunProgram({QStringLiteral("--simulate"), QStringLiteral("--trends"),
                              QStringLiteral("--screenshot"), picture},
                             folder.path(), Headless());
  QCOMPARE(run.exitCode, 0);
  // Converting to RGB32 lets each scan line be read directly as QRgb values.
  const QImage image = QImage(picture).convertToFormat(QImage::Format_RGB32);
  QVERIFY(!image.isNull());
  // A legend's sample line alone gives about 32 pixels of a colour. Requiring more than 40 proves
  // the series itself was drawn in that colour.
  constexpr int kLegendLinePixels = 32;
  for (const kvn::TrendSeries& series : kvn::TrendSeriesTable().first<kvn::kTrendChannels>()) {
    // Alpha is masked off on both sides, so only the RGB values are compared.
    const QRgb wanted = qRgb(series.colour.red, series.colour.green, series.colour.blue) & 0xFFFFFF;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) count += (line[x] & 0xFFFFFF) == wanted;
    }
    // The series name is the failure message, naming the channel whose curve is missing.
    QVERIFY2(count > kLegendLinePixels + 8, series.name);
  }
}

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
