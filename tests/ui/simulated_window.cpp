/*
 * Helpers drive the main window against a simulated controller in tests. startController must run
 * before openWindow: it points the environment's COM1 at the simulator's device and sets the port
 * number the window's engine opens. openWindow builds the window over the shared state and
 * recording sink and logs each handled link result into `handled`. The remaining functions find
 * widgets by object name and act on them with simulated keys and clicks.
 */
#include "simulated_window.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QtTest>
#include <QMenuBar>
#include <cstdlib>
#include <cstring>

namespace kvn::test {

UrlRecorder::UrlRecorder() {
  // Routes every "file" URL the desktop is asked to open to this object's open slot, which only
  // records it.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

UrlRecorder::~UrlRecorder() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

SimulatedWindow::SimulatedWindow(const sim::SimOptions& options) : controller(options) {}

SimulatedWindow::~SimulatedWindow() {
  // The window is destroyed while the simulator is still running, so its engine goes before the
  // device it uses.
  window.reset();
  controller.stop();
}

bool SimulatedWindow::startController() {
  if (!controller.start()) return false;
  ::setenv("KVN_COM1", controller.devicePath().c_str(), 1);
  state.portNumber = 1;
  return true;
}

void SimulatedWindow::openWindow() {
  window = std::make_unique<CPMXDlg>(state, messages);
  QObject::connect(window.get(), &CPMXDlg::resultHandled,
                   [this](int code, int flag) { handled.emplace_back(code, flag); });
}

QLabel* SimulatedWindow::label(const char* name) const {
  return window->findChild<QLabel*>(QLatin1String(name));
}

QLineEdit* SimulatedWindow::edit(const char* name) const {
  return window->findChild<QLineEdit*>(QLatin1String(name));
}

ReportList* SimulatedWindow::list(const char* name) const {
  return window->findChild<ReportList*>(QLatin1String(name));
}

QString SimulatedWindow::cell(const char* listName, int row, int column) const {
  return list(listName)->text(row, column);
}

QAction* SimulatedWindow::menuItem(const QString& text) const {
  // The first action whose text matches exactly wins; no match gives nullptr.
  for (QAction* action : window->findChildren<QAction*>()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

std::vector<std::string> SimulatedWindow::requestsSince(std::size_t from) const {
  std::vector<std::string> names;
  const auto entries = controller.log().entries();
  // A `from` at or past the log's end yields an empty list.
  for (std::size_t i = from; i < entries.size(); ++i) names.emplace_back(entries[i].command);
  return names;
}

std::vector<std::uint8_t> WireImage(BlockKind kind, const void* block) {
  // Two extra zero bytes follow the copied block, standing for the spare register, before
  // ConvertBlock reorders the image in place.
  std::vector<std::uint8_t> image(BlockSize(kind) + 2, 0);
  std::memcpy(image.data(), block, BlockSize(kind));
  ConvertBlock(kind, image.data());
  return image;
}

bool HasColours(const QLabel* label, QColor text, QColor background) {
  return label->autoFillBackground() && label->palette().color(QPalette::Window) == background &&
         label->palette().color(QPalette::WindowText) == text;
}

void TypeInto(QLineEdit* edit, const QString& text) {
  // Selecting all first makes the typed keys replace the old text.
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

namespace {

QAbstractItemView* OpenList(QComboBox* box) {
  box->showPopup();
  // The wait's result is ignored, so a list that never shows is still returned after 5000 ms.
  QAbstractItemView* view = box->view();
  (void)QTest::qWaitFor([view] { return view->isVisible(); }, 5000);
  return view;
}

}  // namespace

void PickWithMouse(QComboBox* box, int item) {
  QAbstractItemView* view = OpenList(box);
  const QModelIndex index = view->model()->index(item, box->modelColumn());
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  (void)QTest::qWaitFor([view] { return !view->isVisible(); }, 5000);
}

void PickWithKeys(QComboBox* box, int item) {
  QAbstractItemView* view = OpenList(box);
  // The sign picks the key: from current 1, item 4 takes three Down presses and item 0 one Up
  // press.
  const int steps = item - box->currentIndex();
  for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(view, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Return);
  (void)QTest::qWaitFor([view] { return !view->isVisible(); }, 5000);
}

}  // namespace kvn::test
