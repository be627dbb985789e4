// Starts as kvn5412ds --simulate does (Qt, start-up with the parameter file, the simulated
// controller polled every 250 ms, the main window). With --trends it first fills the history with
// an hour of samples, 250 ms apart and ending now, and opens the trends window on its 60-minute
// view (--span 0 for the 1-minute one), so the window draws a full history as reads come. With
// --device PATH it talks to the controller there instead (a simulator in a process of its own, whose
// threads then do not count with the window's), at --baud 9600 or 19200. It runs for --seconds and
// quits; the run script reads its CPU time and peak memory from /proc.
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "link/serial_port.h"
#include "present/trend_ring.h"
#include "ui/main/message_box.h"
#include "ui/main/pmx_dlg.h"
#include "ui/trends/trend_recorder.h"
#include "ui/trends/trends_dlg.h"
#include "sim/simulator.h"

namespace {

// Slow waves and a ramp, so every series moves across its axis.
void FillAnHour(kvn::TrendRecorder& recorder) {
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  const std::int64_t samples = static_cast<std::int64_t>(recorder.ring().capacity());
  for (std::int64_t i = 0; i < samples; ++i) {
    kvn::TrendSample sample{};
    sample.timeMs = now - (samples - i) * 250;
    for (int c = 0; c < kvn::kTrendChannels; ++c) {
      sample.values[c] = static_cast<float>(c + std::sin(static_cast<double>(i) / (200.0 + 30 * c)));
      sample.currents[c] = 4.0f + sample.values[c];
    }
    sample.frequency = static_cast<float>(i % 2000) / 40.0f;
    recorder.Record(sample);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  bool trends = false;
  int seconds = 30;
  int span = 3;  // the time window's item: 0 for 1 minute ... 3 for 60 minutes
  std::string device;
  kvn::sim::SimOptions line;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--trends") trends = true;
    else if (arg == "--seconds" && i + 1 < argc) seconds = std::stoi(argv[++i]);
    else if (arg == "--span" && i + 1 < argc) span = std::stoi(argv[++i]);
    else if (arg == "--device" && i + 1 < argc) device = argv[++i];
    else if (arg == "--baud" && i + 1 < argc) line.baud = std::stoi(argv[++i]);
  }
  kvn::LinkState state;
  kvn::MessageBoxSink messages;
  kvn::InitParameters(state, messages, {});
  // Without a device, the simulated controller as --simulate starts it.
  state.baudIndex = line.baud == 9600 ? 0 : 1;
  line.address = state.deviceAddress.load();
  kvn::sim::Simulator simulator(line);
  std::string error;
  if (device.empty() && !simulator.start(&error)) {
    std::fprintf(stderr, "trends_window_probe: %s\n", error.c_str());
    return 1;
  }
  kvn::NamePortDevice(state.portNumber.load(), device.empty() ? simulator.devicePath() : device);
  kvn::CPMXDlg window(state, messages);
  window.show();
  if (trends) {
    FillAnHour(*window.trends());
    window.trends()->ShowTrends();
    window.trends()->trendsWindow()->SetSpan(span);
    const kvn::TrendRing& ring = window.trends()->ring();
    std::printf("trends_ring_samples: %zu samples\n", ring.capacity());
    std::printf("trends_ring_memory: %.2f MiB\n", static_cast<double>(ring.MemoryBytes()) / (1024.0 * 1024.0));
    std::fflush(stdout);
  }
  QTimer::singleShot(std::chrono::seconds(seconds), &window, [&] { window.done(QDialog::Accepted); });
  window.exec();
  return 0;
}
