#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "hexload/flash_loader.h"
#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/file_check.h"
#include "kvnctl/progress.h"
#include "kvnctl/session.h"
#include "link/commands.h"
#include "present/format.h"

namespace kvn::cli {
namespace {

// What the load page would show, drawn as a progress bar; its message boxes are kept for the
// error line.
class FlashReport final : public FlashObserver {
 public:
  // The loader moves the bar right after it names a phase; the bar is drawn then.
  void phaseChanged(const std::string& label) override { phase_ = label; }
  void progressChanged(int position) override {
    position_ = position;
    progress_.Show(phase_, position_);
  }
  void percentChanged(const std::string& /*text*/) override {}  // the bar shows its own percent
  void showMessage(const std::string& text) override { messages_.push_back(text); }
  void transferRunning(bool /*running*/) override {}

  const std::string& phase() const { return phase_; }
  std::string LastMessage() const { return messages_.empty() ? std::string() : messages_.back(); }

 private:
  Progress progress_{"flash", kFlashProgressEnd};
  std::string phase_;
  int position_ = 0;
  std::vector<std::string> messages_;
};

int DataPages(const FlashImage& image) {
  int pages = 0;
  for (int page = 0; page < kFlashPages; ++page) {
    const auto first = image.begin() + kFlashPageSize * page;
    pages += std::any_of(first, first + kFlashPageSize, [](std::uint8_t b) { return b != 0xFF; }) ? 1 : 0;
  }
  return pages;
}

// "phase Запись...., page 3 (flash 0x7E00), block 2": while writing, block counts the blocks of
// the page sent so far; while reading back, it is the block being verified.
std::string Position(const FlashReport& report, const FlashLoader& loader) {
  return Sprintf("phase %s, page %d (flash 0x%04X), block %d", report.phase().c_str(), loader.pageIndex(),
                 kFlashBase + kFlashPageSize * loader.pageIndex(), loader.blockIndex());
}

std::string Count(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string IgnoredNote(const std::vector<AddressRange>& ignored) {
  if (ignored.empty()) return {};
  return Sprintf(" (%s at %s not loaded: only 0x0000–0x%04X is)", Count(ByteCount(ignored), "byte", "bytes").c_str(),
                 RangesText(ignored).c_str(), kFlashLoadableEnd - 1);
}

class FlashRun {
 public:
  FlashRun(const Context& context, Conversation& link)
      : context_(context), link_(link), loader_(context.state, report_) {}

  void ChooseFile(const std::string& path) {
    RequireReadableFile(path);
    if (!loader_.ChooseFile(path)) throw CommandFailure(kExitUsage, path + ": " + report_.LastMessage());
  }

  // Places the first flash command; the engine takes it once it runs. An image without data
  // never opens the port.
  void Begin() {
    loader_.Start();
    if (!loader_.running()) {
      throw CommandFailure(kExitUsage, context_.options.file + ": " + report_.LastMessage());
    }
  }

  // Drives the loader with the results the engine posts to the load receiver, until it ends.
  void Drive() {
    while (loader_.running()) TakeEvent(link_.Next());
  }

  // How the transfer ended, from the last thing that happened to it.
  void Conclude() const {
    if (completed_) return;
    if (failedCode_ != 0) {
      throw CommandFailure(ExitForFailedExchange(failure_.bytes),
                           report_.LastMessage() + " " + link_.FailureText(failedCode_, failure_) +
                               "; " + Position(report_, loader_));
    }
    if (stopRequested_)
      throw CommandFailure(kExitInterrupted, "flash stopped by Ctrl+C: " + Position(report_, loader_));
    throw CommandFailure(
        kExitWrongAnswer,
        report_.LastMessage() + " the block read back differs from the file; " + Position(report_, loader_));
  }

  int DataPages() const { return cli::DataPages(loader_.image()); }
  const std::vector<AddressRange>& IgnoredRanges() const { return loader_.ignoredRanges(); }

 private:
  void TakeEvent(const LinkEvent& event) {
    switch (event.source) {
      case LinkEvent::Source::Load:
        completed_ = event.code == CMD_EraseCRC;
        if (event.flag == 0 && !completed_) {
          failedCode_ = event.code;
          failure_ = event.failure;
        }
        loader_.OnResult(event.code, event.flag);
        return;
      case LinkEvent::Source::Interrupt:
        // The loader ends after the command in progress; its result still comes.
        stopRequested_ = true;
        loader_.RequestStop();
        return;
      case LinkEvent::Source::Timeout: {
        const std::string where = Position(report_, loader_);
        loader_.Abort();
        throw CommandFailure(kExitNoAnswer, "flash did not end within the time limit; " + where);
      }
      default: return;
    }
  }

  const Context& context_;
  Conversation& link_;
  FlashReport report_;
  FlashLoader loader_;
  bool completed_ = false;
  bool stopRequested_ = false;
  int failedCode_ = 0;
  ExchangeFailure failure_;
};

}  // namespace

// Every failed flash command ends the transfer, so failed exchanges are not counted here; Ctrl+C
// and the time limit are the transfer's own to handle.
int RunFlash(const Context& context) {
  Conversation link = context.Talk(RunLimits{context.Limits().time, 0, true});
  FlashRun run(context, link);
  run.ChooseFile(context.options.file);
  run.Begin();
  {
    Session session(context.state, context.events);
    session.Start();
    run.Drive();
  }
  run.Conclude();
  std::cout << "flash: " << Count(run.DataPages(), "page", "pages") << " written and verified"
            << IgnoredNote(run.IgnoredRanges())
            // Nobody answers the erase: that it went out is all there is to know.
            << ", checksum erase sent" << std::endl;
  return kExitSuccess;
}

}  // namespace kvn::cli
