// kvn5412ds: the service tool's window. Start-up sets the shared state, loads the default
// parameter file, applies the command line and runs the main window until it closes.
#include <QApplication>
#include <chrono>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/build_info.h"
#include "app/startup.h"
#include "link/link_state.h"
#include "present/format.h"
#include "ui/main/message_box.h"
#include "ui/main/pmx_dlg.h"
#include "ui/main/qt_translation.h"
#include "ui/main/screenshot.h"
#include "ui/main/simulated_port.h"
#include "ui/pages/pmx_sheet.h"
#include "ui/trends/trend_recorder.h"
#include "ui/trends/trends_dlg.h"

namespace {

constexpr std::chrono::seconds kScreenshotTimeout{15};
// Status reads after the first full cycle before the trends window is captured: two seconds of
// lines at the default poll.
constexpr int kTrendScreenshotReads = 8;

// The defaults are what the window would use now: those of the parameter file in the current
// folder, or those a new one is created with.
std::string UsageText(const kvn::StartDefaults& defaults) {
  const std::string from = defaults.fromFile ? "from KVN5412-27d.sav in this folder"
                                             : "as a new KVN5412-27d.sav will have it";
  return "Usage: kvn5412ds [OPTIONS] [ADDRESS [PORT]]\n"
         "Service tool for the KVN5412-27ds pump-station controller (MODBUS RTU master).\n"
         "\n"
         "  ADDRESS            bus address of the controller in hexadecimal digits, 1 to F7\n"
         "                     (default " + kvn::Sprintf("%X", unsigned{defaults.address}) + ", " + from + ")\n"
         "  PORT               number n of the serial port COMn, 1 to 10\n"
         "                     (default " + std::to_string(defaults.portNumber) + ", " + from + ");\n"
         "                     COMn is the device named by $KVN_COMn, else the n-th serial device present\n"
         "The baud rate (" + std::to_string(defaults.baud) + ", " + from + ") and the poll interval\n"
         "come from the parameter file; the port dialog sets them.\n"
         "\n"
         "  --simulate         talk to a simulated controller on a pseudo-terminal instead\n"
         "  --monitor          open the traffic monitor with the window (--screenshot then pictures\n"
         "                     the monitor)\n"
         "  --screenshot FILE  save the window as PNG once every block has been read, then exit;\n"
         "                     with --trends, the trends window a few status reads later\n"
         "  --tab N            show tab N of the parameter sheet, 1 to 4 in the sheet's order\n"
         "  --trends           open the trends window with the main window\n"
         "  --help             show this text and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "The parameter file KVN5412-27d.sav is read from (or created in) the current folder.\n";
}

std::vector<std::string> Arguments(int argc, char* argv[]) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// Refuses what the tool does not know; nullopt when the program should go on.
std::optional<int> ExitEarly(const kvn::ToolOptions& options) {
  if (!options.invalid.empty()) {
    const std::string& option = options.invalid.front();
    if (option == "--screenshot") {
      std::cerr << "kvn5412ds: --screenshot needs a FILE (see --help)" << std::endl;
    } else if (option == "--tab") {
      std::cerr << "kvn5412ds: --tab needs a tab number 1 to 4 (see --help)" << std::endl;
    } else {
      std::cerr << "kvn5412ds: unknown option " << option << " (see --help)" << std::endl;
    }
    return 2;
  }
  if (options.help) {
    std::cout << UsageText(kvn::ReadStartDefaults());
    return 0;
  }
  if (options.version) {
    std::cout << "kvn5412ds " << kvn::kToolVersion << std::endl;
    return 0;
  }
  if (const auto error = kvn::CommandLineError(options.arguments)) {
    std::cerr << "kvn5412ds: " << *error << " (see --help)" << std::endl;
    return 2;
  }
  return std::nullopt;
}

// The arguments without Qt's own options (-platform X, -style X, -reverse), which QApplication
// takes out of argv later: the early check judges only what the tool itself reads.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& args) {
  static const std::set<std::string> withValue = {"-platform", "-platformpluginpath", "-platformtheme",
                                                  "-plugin", "-qwindowgeometry", "-qwindowicon",
                                                  "-qwindowtitle", "-style", "-stylesheet", "-session",
                                                  "-display", "-geometry"};
  static const std::set<std::string> flags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (withValue.contains(args[i])) {
      ++i;
    } else if (!flags.contains(args[i])) {
      kept.push_back(args[i]);
    }
  }
  return kept;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before Qt starts, so that --help works without a display.
  if (const auto code = ExitEarly(kvn::ParseToolOptions(WithoutQtOptions(Arguments(argc, argv))))) return *code;

  QApplication app(argc, argv);  // takes Qt's own options out of argv
  if (!kvn::InstallQtTranslation(app)) {
    std::cerr << "kvn5412ds: Qt's Russian translation (qt6-translations-l10n) is missing: Qt's own buttons "
                 "and file dialogs stay in English"
              << std::endl;
  }
  const std::vector<std::string> args = Arguments(argc, argv);
  const kvn::ToolOptions options = kvn::ParseToolOptions(args);

  kvn::LinkState state;
  kvn::MessageBoxSink messages;
  kvn::InitParameters(state, messages, args);

  kvn::SimulatedPort simulated;
  if (options.simulate) {
    std::string error;
    if (!simulated.Start(state, &error)) {
      std::cerr << "kvn5412ds: cannot start the simulated controller: " << error << std::endl;
      return 1;
    }
  }

  kvn::CPMXDlg window(state, messages);
  messages.setOwner(&window);
  if (options.simulate) window.MarkSimulated();
  if (options.tab) window.sheet()->setCurrentIndex(*options.tab - 1);
  if (options.trends) window.trends()->ShowTrends();
  if (options.monitor) window.OpenMonitor();
  std::optional<kvn::ScreenshotOnFirstCycle> screenshot;
  if (options.screenshot) {
    screenshot.emplace(window, QString::fromStdString(*options.screenshot), kScreenshotTimeout);
    if (options.trends) screenshot->CaptureInstead(window.trends()->trendsWindow(), kTrendScreenshotReads);
  }
  window.exec();
  return screenshot ? screenshot->exitCode() : 0;
}
