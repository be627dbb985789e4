/*
 * Shows progress on stderr, clamping each position into 0..total. On a terminal it redraws a bar
 * in place; otherwise it prints a line only when the label or the tenth changes.
 */
#include "kvnctl/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kvn::cli {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

// A total below 1 becomes 1, so the divisions by total_ never divide by zero.
Progress::Progress(std::string task, int total)
    : task_(std::move(task)), total_(std::max(total, 1)), terminal_(isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  // Only a drawn bar leaves the cursor mid-line.
  if (terminal_ && drawn_) std::fputc('\n', stderr);
}

void Progress::Show(const std::string& label, int position) {
  position = std::clamp(position, 0, total_);
  if (terminal_) {
    DrawBar(label, position);
  } else {
    PrintLine(label, position);
  }
}

void Progress::DrawBar(const std::string& label, int position) {
  // With total 3 and position 2, 2*30/3 fills 20 of 30 cells and 66% is shown.
  const int filled = position * kBarWidth / total_;
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
  // \033[K clears what a longer label left behind.
  std::fprintf(stderr, "\r%s: %s [%s] %3d%%\033[K", task_.c_str(), label.c_str(), bar.c_str(),
               position * 100 / total_);
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::PrintLine(const std::string& label, int position) {
  const int tenth = position * 10 / total_;
  if (label == lastLabel_ && tenth == lastTenth_) return;
  lastLabel_ = label;
  lastTenth_ = tenth;
  std::fprintf(stderr, "%s: %s %d%%\n", task_.c_str(), label.c_str(), position * 100 / total_);
}

}  // namespace kvn::cli
