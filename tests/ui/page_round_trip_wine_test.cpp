// The window built for Windows, under wine, against a simulated controller that
// scripts/test-windows-gui serves on COM7 of the wine prefix: the settings page is read, edited,
// written through the page's menu, and a second window reads back from the controller what the
// first one showed. The window's own Win32 serial port carries every frame.
#include <QLineEdit>
#include <QMenu>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <utility>

#include "app/messages.h"
#include "link/commands.h"
#include "link/link_state.h"
#include "ui/main/pmx_dlg.h"
#include "ui/pages/pmx_sheet.h"
#include "ui/pages/settings_page.h"

using namespace kvn;

namespace {

constexpr int kWait = 20000;
constexpr int kPort = 7;

class Sink : public MessageSink {
 public:
  void showMessage(const std::string& text) override { texts.push_back(text); }
  bool askOkCancel(const std::string&) override { return true; }
  std::vector<std::string> texts;
};

// One window on COM7 with its own state, and the results it handled in order.
struct WindowOnCom7 {
  WindowOnCom7() {
    state.portNumber = kPort;
    window = std::make_unique<CPMXDlg>(state, messages);
    QObject::connect(window.get(), &CPMXDlg::resultHandled,
                     [this](int code, int flag) { handled.emplace_back(code, flag); });
  }
  bool saw(std::pair<int, int> result, std::size_t from = 0) const {
    return std::find(handled.begin() + from, handled.end(), result) != handled.end();
  }
  QLineEdit* edit(const char* name) const { return window->findChild<QLineEdit*>(QLatin1String(name)); }

  LinkState state;
  Sink messages;
  std::unique_ptr<CPMXDlg> window;
  std::vector<std::pair<int, int>> handled;
};

void ChooseFromPageMenu(QWidget* page, const QString& item) {
  const QPoint empty(page->width() - 2, page->height() - 2);
  QTest::mousePress(page, Qt::RightButton, {}, empty);
  auto* menu = page->findChild<QMenu*>();
  QVERIFY(menu);
  QTRY_VERIFY(menu->isVisible());
  QAction* chosen = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == item) chosen = action;
  }
  QVERIFY2(chosen, qPrintable(item));
  menu->hide();
  chosen->trigger();
}

}  // namespace

class PageRoundTripWineTest : public QObject {
  Q_OBJECT

 private slots:
  void settingsWrittenOnCom7AreReadBackByAnotherWindow();
};

void PageRoundTripWineTest::settingsWrittenOnCom7AreReadBackByAnotherWindow() {
  QString lossTime;
  QString dacStart;
  {
    WindowOnCom7 first;
    QTRY_VERIFY_WITH_TIMEOUT(first.saw({CMD_ReadSettings, 1}), kWait);
    // Values other than the ones read, so that a write that never happened cannot pass.
    lossTime = first.edit("lossTimeEdit")->text() == QStringLiteral("120") ? QStringLiteral("121")
                                                                           : QStringLiteral("120");
    dacStart = first.edit("dacStartEdit2")->text() == QStringLiteral("77") ? QStringLiteral("78")
                                                                            : QStringLiteral("77");
    // Typed as a user types: only fields the user changed are written.
    for (const auto& [name, text] : {std::pair{"lossTimeEdit", lossTime}, std::pair{"dacStartEdit2", dacStart}}) {
      first.edit(name)->selectAll();
      QTest::keyClicks(first.edit(name), text);
    }
    const std::size_t before = first.handled.size();
    ChooseFromPageMenu(first.window->sheet()->settingsPage(), QStringLiteral("Записать параметры управления"));
    QTRY_VERIFY_WITH_TIMEOUT(first.saw({CMD_WriteSettings, 1}, before), kWait);
    QVERIFY(first.messages.texts.empty());
  }
  WindowOnCom7 second;
  QTRY_VERIFY_WITH_TIMEOUT(second.saw({CMD_ReadSettings, 1}), kWait);
  QCOMPARE(second.edit("lossTimeEdit")->text(), lossTime);
  QCOMPARE(second.edit("dacStartEdit2")->text(), dacStart);
  QVERIFY(second.messages.texts.empty());
}

QTEST_MAIN(PageRoundTripWineTest)
#include "page_round_trip_wine_test.moc"
