// Starts exactly as kvn5412ds --simulate does (Qt, start-up with the parameter file, the simulated
// controller, the main window) and prints the time from the process's start to the first status
// request that reaches the controller, taken from the controller's request log.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/startup.h"
#include "link/commands.h"
#include "ui/main/message_box.h"
#include "ui/main/pmx_dlg.h"
#include "sim/simulator.h"
#include "ui/main/simulated_port.h"

namespace {

using Clock = std::chrono::steady_clock;

double BootSeconds() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The process's start since boot, from field 22 of /proc/self/stat (after the command's ")").
double ProcessStartSeconds() {
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  kvn::LinkState state;
  kvn::MessageBoxSink messages;
  kvn::InitParameters(state, messages, args);
  kvn::SimulatedPort simulated;
  std::string error;
  if (!simulated.Start(state, &error)) {
    std::fprintf(stderr, "gui_first_request_probe: %s\n", error.c_str());
    return 1;
  }
  kvn::CPMXDlg window(state, messages);
  QObject::connect(&window, &kvn::CPMXDlg::resultHandled, &window, [&](int code, int flag) {
    if (code == kvn::CMD_ReadStatus && flag == 1) window.done(QDialog::Accepted);
  });
  QTimer::singleShot(std::chrono::seconds(15), &window, [&] { window.done(QDialog::Rejected); });
  if (window.exec() != QDialog::Accepted || simulated.simulator()->log().size() == 0) {
    std::fprintf(stderr, "gui_first_request_probe: no status read within 15 s\n");
    return 1;
  }

  const Clock::time_point request = simulated.simulator()->log().entries().front().time;
  const double sinceRequest = std::chrono::duration<double>(Clock::now() - request).count();
  const double latency = BootSeconds() - sinceRequest - ProcessStartSeconds();
  std::printf("gui_first_request_latency: %.3f s\n", latency);
  return 0;
}
