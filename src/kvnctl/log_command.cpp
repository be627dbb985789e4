#include <chrono>

#include "app/status_log.h"
#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/status_reads.h"
#include "present/trend_ring.h"

namespace kvn::cli {
namespace {

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// What the file holds when the run ends early, added to the reason it ended.
std::string KeptText(const StatusLogWriter& log) {
  return "; " + log.path() + " keeps the " + std::to_string(log.rows()) + " rows written before";
}

}  // namespace

// Rows start once the window would show values: every block read and then the status again, so
// the currents come from the controller's own calibration. The run ends at Ctrl+C or --duration
// with success; a line that stays silent or answers wrongly three times in a row ends it as a
// failure, with every row written before it kept in the file and counted.
int RunLog(const Context& context) {
  if (context.options.intervalMs) context.state.pollInterval = (*context.options.intervalMs + 5) / 10;
  const LogFormat format = context.options.json ? LogFormat::JsonLines : LogFormat::Csv;
  StatusLogWriter log;
  std::error_code why;
  if (!log.Open(context.options.file, format, why))
    throw CommandFailure(kExitUsage, "cannot create " + context.options.file + ": " + why.message());

  try {
    ForEachStatusRead(context, RunLimits{TimeLimit(context.options), kFailuresInARow, true}, true, [&] {
      const TrendSample sample =
          TrendSampleOf(context.state.statusCopy, &context.state.calibrationCopy, NowMs());
      if (!log.Write(sample, why))
        throw CommandFailure(kExitUsage, "cannot write " + log.path() + ": " + why.message());
      return true;
    });
    return kExitSuccess;
  } catch (const CommandFailure& failure) {
    throw CommandFailure(failure.code(), failure.what() + KeptText(log));
  }
}

}  // namespace kvn::cli
