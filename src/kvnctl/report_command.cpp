// report: reads every block, then writes the commissioning report with the live state and the
// link statistics of the run.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>

#include "kvnctl/commands.h"
#include "app/param_file.h"
#include "kvnctl/exchange_feed.h"
#include "kvnctl/failure.h"
#include "kvnctl/file_check.h"
#include "kvnctl/note_argument.h"
#include "kvnctl/progress.h"
#include "kvnctl/report_pdf_file.h"
#include "kvnctl/session.h"
#include "link/commands.h"
#include "link/exchange_record.h"
#include "link/serial_port.h"
#include "present/format.h"
#include "present/monitor_text.h"
#include "report/report_content.h"
#include "report/report_forms.h"
#include "report/report_reads.h"

namespace kvn::cli {
namespace {

// The blocks given up, as kvnctl names them with their last failed read, and the exit code those
// reads call for.
struct Shortfall {
  std::string text;
  ExitCode code = kExitSuccess;
};

struct BlockRead {
  BlockKind kind;
  const char* name;
  int code;
};
constexpr BlockRead kBlockReads[] = {
    {BlockKind::Status, "status", CMD_ReadStatus},
    {BlockKind::Settings, "settings", CMD_ReadSettings},
    {BlockKind::Regulation, "regulation", CMD_ReadRegulate},
    {BlockKind::Calibration, "calibration", CMD_ReadCalibrate},
    {BlockKind::Version, "version", CMD_ReadVersion},
};

// Polls as the window does until every block is read (or given up) and the status is read behind
// them. Ends the run when nothing at all answers; the time limit ends the reading, and the report
// says what is missing.
Shortfall ReadEverything(const Context& context, ReportReads& reads) {
  Conversation link = context.Talk(RunLimits{TimeLimit(context.options), 0, true});
  Session session(context.state, context.events);
  session.Start();
  Progress progress("report", ReportReads::kBlocks);
  std::map<int, ExchangeFailure> lastFailures;
  int failuresInARow = 0;
  for (;;) {
    const LinkEvent event = link.Next();
    if (event.source == LinkEvent::Source::Interrupt) throw CommandFailure(kExitInterrupted, "interrupted");
    if (event.source == LinkEvent::Source::Timeout) break;
    if (event.source != LinkEvent::Source::MainWindow) continue;
    if (event.code == CMD_ErrorSIO) {
      const AnswerVerdict& verdict = event.failure.verdict;
      reads.NoteFailure(event.flag, VerdictReasonText(VerdictFor(verdict.fault), verdict.detail));
      lastFailures[event.flag] = event.failure;
      if (!reads.AnyRead() && ++failuresInARow >= kFailuresInARow) {
        throw CommandFailure(ExitForFailedExchange(event.failure.bytes),
                             Sprintf("%d exchanges in a row failed, the last one %s; no report written",
                                     failuresInARow, link.FailureText(event.flag, event.failure).c_str()));
      }
    } else if (event.flag == 1) {
      failuresInARow = 0;
      reads.NoteRead(event.code);
      if (event.code == CMD_ReadStatus) {
        if (const int code = reads.ReadToPlace(); code != 0) link.Place(code);
      }
    } else {
      continue;
    }
    progress.Show("blocks", reads.Settled());
    if (reads.Done()) break;
  }
  session.Stop();
  if (!reads.AnyRead()) throw CommandFailure(kExitNoAnswer, "no answer within the time limit; no report written");

  Shortfall shortfall;
  const std::map<BlockKind, std::string> missing = reads.Missing();
  for (const BlockRead& block : kBlockReads) {
    if (missing.count(block.kind) == 0) continue;
    shortfall.text += std::string(shortfall.text.empty() ? "" : "; ") + block.name;
    const auto failure = lastFailures.find(block.code);
    if (failure == lastFailures.end()) {
      shortfall.text += " (not read within the time limit)";
      continue;
    }
    shortfall.text += " (" + link.FailureText(block.code, failure->second) + ")";
    if (shortfall.code != kExitWrongAnswer) shortfall.code = ExitForFailedExchange(failure->second.bytes);
  }
  if (!shortfall.text.empty() && shortfall.code == kExitSuccess) shortfall.code = kExitNoAnswer;
  return shortfall;
}

ReportSources SourcesOf(const Context& context, const ReportReads& reads) {
  LinkState& state = context.state;
  ReportSources sources;
  sources.createdAt = ReportTimeText(std::time(nullptr));
  // COMn with the device behind it, as the window names it.
  const std::string device = ResolvePortName(context.options.port);
  sources.port = device.empty() || device == context.options.port ? context.options.port
                                                                   : context.options.port + " — " + device;
  sources.baudIndex = state.baudIndex;
  sources.address = state.deviceAddress;
  sources.pollInterval = state.pollInterval;
  sources.freeText = NoteArgument(context.options.note);
  if (reads.Read(BlockKind::Version)) {
    std::lock_guard lock(state.linkLock);
    sources.version = state.versionData;
  }
  if (reads.Read(BlockKind::Settings)) sources.settings = state.settingsCopy;
  if (reads.Read(BlockKind::Regulation)) sources.regulation = state.regulationCopy;
  if (reads.Read(BlockKind::Calibration)) sources.calibration = state.calibrationCopy;
  if (reads.Read(BlockKind::Status)) sources.status = state.statusCopy;
  sources.whyNotRead = reads.Missing();
  return sources;
}

std::string WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return std::strerror(errno);
  file << text;
  file.close();
  if (!file) return std::strerror(errno);
  return {};
}

std::string WriteReport(const Report& report, ReportFormat format, const std::string& path) {
  switch (format) {
    case ReportFormat::Html: return WriteText(path, ReportHtml(report));
    case ReportFormat::Markdown: return WriteText(path, ReportMarkdown(report));
    case ReportFormat::Json: return WriteText(path, ReportJson(report));
    case ReportFormat::Pdf: return WriteReportPdfFile(report, path);
  }
  return {};
}

// The reference file of --compare, read before the line is opened: a file that cannot serve ends
// the run before anything is asked of the controller.
ReportReference ReadReference(const std::string& path) {
  RequireReadableFile(path);
  ReportReference reference{path, {}};
  const FileOutcome outcome = ReadParameterFile(path, reference.set);
  switch (outcome.fault) {
    case FileFault::None: break;
    case FileFault::Missing:
    case FileFault::CannotRead:
      throw CommandFailure(kExitUsage, "--compare: cannot read " + path + ": " + outcome.error.message());
    case FileFault::WrongLength:
      throw CommandFailure(kExitUsage, Sprintf("--compare: %s has %zu bytes, a parameter file has %zu",
                                               path.c_str(), outcome.length, kParamFileSize));
  }
  return reference;
}

}  // namespace

// The report is written whenever the controller answered at all. A block that could not be read
// is named in the report and on stderr, and the run ends as its failed reads did.
int RunReport(const Context& context) {
  if (context.options.reportFormat == ReportFormat::Pdf) {
    if (const std::string why = ReportPdfUnavailable(); !why.empty())
      throw CommandFailure(kExitUsage, "cannot write " + context.options.file + ": " + why);
  }
  std::optional<ReportReference> reference;
  if (!context.options.compareFile.empty()) reference = ReadReference(context.options.compareFile);
  ExchangeFeed& feed = *context.feed;
  std::mutex statisticsLock;
  LinkStatistics statistics;
  feed.AddSink([&](const ExchangeRecord& record) {
    std::lock_guard lock(statisticsLock);
    statistics.Add(record);
  });
  ReportReads reads;
  Shortfall shortfall;
  try {
    shortfall = ReadEverything(context, reads);
  } catch (...) {
    feed.Finish();
    throw;
  }
  feed.Finish();

  ReportSources sources = SourcesOf(context, reads);
  sources.statistics = ReportStatistics{statistics.Total(), statistics.ByCommand()};
  sources.reference = std::move(reference);
  const Report report = BuildReport(sources);
  if (const std::string error = WriteReport(report, context.options.reportFormat, context.options.file);
      !error.empty()) {
    throw CommandFailure(kExitUsage, "cannot write " + context.options.file + ": " + error);
  }
  if (!shortfall.text.empty()) {
    std::cerr << "kvnctl: " << context.options.file << " written without what could not be read: "
              << shortfall.text << std::endl;
    return shortfall.code;
  }
  return kExitSuccess;
}

}  // namespace kvn::cli
