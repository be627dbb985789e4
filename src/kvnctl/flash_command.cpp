#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/controller_journal.h"
#include "hexload/flash_loader.h"
#include "hexload/load_journal.h"
#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/file_check.h"
#include "kvnctl/progress.h"
#include "kvnctl/session.h"
#include "link/commands.h"
#include "present/format.h"

namespace kvn::cli {
namespace {

// What the load page would show, drawn as a progress bar over the pages of each phase; its
// message boxes are kept for the error line.
class FlashReport final : public FlashObserver {
 public:
  // The command line is the user's say: there is nobody to ask.
  bool confirmStart(const std::string& /*question*/) override { return true; }
  void phaseChanged(const std::string& label) override {
    phase_ = label;
    if (label == "Выполнено") progress_.Show(label, kFlashProgressEnd);
  }
  void progressChanged(int /*position*/) override {}  // the window's bar jumps at the read-back
  void percentChanged(const std::string& /*text*/) override {}  // the bar shows its own percent
  void stepChanged(const FlashStep& step) override {
    retries_ = step.retries;
    std::string label = phase_;
    if (step.retries > 0) label += Sprintf(" (повторов: %d)", step.retries);
    progress_.Show(label, (step.ordinal - 1) * kFlashProgressEnd / std::max(step.pages, 1));
  }
  void showMessage(const std::string& text) override { messages_.push_back(text); }
  void transferRunning(bool /*running*/) override {}
  void versionAfterLoad(const std::string& text) override { version_ = text; }

  const std::string& phase() const { return phase_; }
  // "Версия программы: 1.03 → 1.04"; empty when the version was not read after the load.
  const std::string& version() const { return version_; }
  int retries() const { return retries_; }
  std::string LastMessage() const { return messages_.empty() ? std::string() : messages_.back(); }

 private:
  Progress progress_{"flash", kFlashProgressEnd};
  std::string phase_;
  int retries_ = 0;
  std::string version_;
  std::vector<std::string> messages_;
};

// How long kvnctl waits for a version read: the first polling cycle, or the engine's quiet time
// after the checksum erase and the cycle after it.
constexpr auto kVersionWait = std::chrono::seconds(10);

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

  // An image without data never opens the port.
  void CheckData() const {
    if (loader_.dataPages() == 0) {
      throw CommandFailure(kExitUsage, context_.options.file + ": " + NothingToLoadText(loader_.ignoredRanges()));
    }
  }

  // Places the first flash command once the engine has read the version, so that the new one can
  // be shown beside it; a controller that does not give it in time is loaded all the same.
  void Begin() {
    // The engine sets the read flag just after it has posted the result: the loader asks the flag.
    if (AwaitVersion()) context_.state.versionRead = true;
    loader_.Start(context_.options.fromPage);
    if (!loader_.running()) {
      throw CommandFailure(kExitUsage, context_.options.file + ": " + report_.LastMessage());
    }
  }

  // After a complete load the engine reads the version again.
  void AwaitVersionAfterLoad() {
    if (!loader_.lastStop() && AwaitVersion()) loader_.OnVersionRead();
  }
  const std::string& VersionText() const { return report_.version(); }

  // Drives the loader with the results the engine posts to the load receiver, until it ends.
  void Drive() {
    while (loader_.running()) TakeEvent(link_.Next());
  }

  // How the transfer ended: the load page's message, then where it stopped and how to go on.
  void Conclude() const {
    const std::optional<FlashStop>& stop = loader_.lastStop();
    if (!stop) return;
    const std::string where = Position(report_, loader_);
    const std::string resume =
        Sprintf("; to go on from this page, run the same command with --from-page %d", stop->page);
    switch (stop->cause) {
      case FlashStopCause::LinkFailure:
        throw CommandFailure(ExitForFailedExchange(failure_.bytes),
                             report_.LastMessage() + "\n" + link_.FailureText(stop->code, failure_) + "; " + where +
                                 resume);
      case FlashStopCause::Cancelled:
        throw CommandFailure(kExitInterrupted,
                             "flash stopped by Ctrl+C: " + where + resume + "\n" + report_.LastMessage());
      case FlashStopCause::Mismatch:
        throw CommandFailure(kExitWrongAnswer, report_.LastMessage() + "\nthe block read back differs from the file; " +
                                                   where + resume);
      case FlashStopCause::LinkGone: break;
    }
    throw CommandFailure(kExitNoAnswer, report_.LastMessage() + "\n" + where + resume);
  }

  // The load as one record of the journal, however it ends: a complete load, a stop, an exception.
  class JournalRecordOfLoad {
   public:
    explicit JournalRecordOfLoad(const FlashRun& run) : run_(run) {
      if (ControllerJournal* journal = run_.context_.journal) {
        journal->BeginAction(JournalAction::FlashLoad, run_.loader_.path());
      }
    }
    ~JournalRecordOfLoad() {
      if (ControllerJournal* journal = run_.context_.journal) {
        LoadVerdict verdict = LoadJournalVerdict(run_.loader_.completed(), run_.loader_.lastStop());
        journal->EndAction(verdict.outcome, std::move(verdict.reason));
      }
    }
    JournalRecordOfLoad(const JournalRecordOfLoad&) = delete;
    JournalRecordOfLoad& operator=(const JournalRecordOfLoad&) = delete;

   private:
    const FlashRun& run_;
  };

  int DataPages() const { return loader_.dataPages(); }
  int Retries() const { return loader_.retries(); }
  const std::vector<AddressRange>& IgnoredRanges() const { return loader_.ignoredRanges(); }

 private:
  bool AwaitVersion() {
    const auto until = Clock::now() + kVersionWait;
    for (;;) {
      const LinkEvent event = link_.Next(until);
      if (event.source == LinkEvent::Source::Timeout) return false;
      if (event.source == LinkEvent::Source::MainWindow && event.code == CMD_ReadVersion && event.flag == 1)
        return true;
      if (event.source == LinkEvent::Source::Interrupt) throw CommandFailure(kExitInterrupted, "interrupted");
    }
  }

  void TakeEvent(const LinkEvent& event) {
    switch (event.source) {
      case LinkEvent::Source::Load:
        if (event.flag == 0 && event.code != CMD_EraseCRC) failure_ = event.failure;
        loader_.OnResult(event.code, event.flag);
        return;
      case LinkEvent::Source::Interrupt:
        // The loader ends after the command in progress; its result still comes.
        loader_.Cancel();
        return;
      case LinkEvent::Source::Timeout: {
        if (!loader_.running()) return;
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
  ExchangeFailure failure_;  // of the last failed flash command
};

}  // namespace

// The loader tries a failed flash command again and then ends the transfer, so failed exchanges
// are not counted here; Ctrl+C and the time limit are the transfer's own to handle.
int RunFlash(const Context& context) {
  Conversation link = context.Talk(RunLimits{context.Limits().time, 0, true});
  FlashRun run(context, link);
  run.ChooseFile(context.options.file);
  run.CheckData();
  {
    Session session(context.state, context.events);
    session.Start();
    FlashRun::JournalRecordOfLoad record(run);
    run.Begin();
    run.Drive();
    run.AwaitVersionAfterLoad();
  }
  run.Conclude();
  std::cout << "flash: " << Count(run.DataPages(), "page", "pages") << " written and verified"
            << (run.Retries() > 0 ? " (" + Count(run.Retries(), "retry", "retries") + ")" : std::string())
            << IgnoredNote(run.IgnoredRanges())
            // Nobody answers the erase: that it went out is all there is to know.
            << ", checksum erase sent" << std::endl;
  std::cout << "flash: "
            << (run.VersionText().empty() ? std::string("the version was not read after the load") : run.VersionText())
            << std::endl;
  return kExitSuccess;
}

}  // namespace kvn::cli
