// monitor and stats: the engine polls as the window does while the exchange feed hands every
// exchange to the printer and the statistics.
#include <atomic>
#include <chrono>
#include <iostream>

#include "app/journal_record.h"
#include "kvnctl/commands.h"
#include "kvnctl/exchange_feed.h"
#include "kvnctl/exchange_json.h"
#include "kvnctl/failure.h"
#include "kvnctl/session.h"
#include "link/link_statistics.h"
#include "present/exchange_text.h"

namespace kvn::cli {
namespace {

// The feed calls its sinks until it has finished; this ends it before what they use goes away.
struct FinishFeed {
  ExchangeFeed& feed;
  ~FinishFeed() { feed.Finish(); }
};

// Polls until Ctrl+C, the time limit or the end of stdout's reader; failed exchanges go on.
void Poll(const Context& context, const std::atomic<bool>& outputGone) {
  Conversation link = context.Talk(RunLimits{TimeLimit(context.options), 0, true});
  Session session(context.state, context.events);
  session.Start();
  for (;;) {
    const LinkEvent event = link.Next();
    if (event.source == LinkEvent::Source::Interrupt || event.source == LinkEvent::Source::Timeout) break;
    if (outputGone) break;
  }
}

int PrintStatistics(const Context& context, const LinkStatistics& statistics, std::uint64_t dropped) {
  if (context.options.json) {
    std::cout << StatisticsJson(statistics.Total(), statistics.ByCommand(), dropped).dump(-1) << "\n";
  } else {
    for (const std::string& line : StatisticsLines(statistics.Total(), statistics.ByCommand(), dropped))
      std::cout << line << "\n";
  }
  std::cout.flush();
  return kExitSuccess;
}

}  // namespace

int RunMonitor(const Context& context) {
  ExchangeFeed& feed = *context.feed;
  const std::int64_t offset = LocalUtcOffsetSeconds(std::chrono::duration_cast<std::chrono::microseconds>(
                                                       std::chrono::system_clock::now().time_since_epoch())
                                                       .count());
  const bool json = context.options.json;
  LinkStatistics statistics;
  std::atomic<bool> outputGone{false};
  FinishFeed finish{feed};
  feed.AddSink([&](const ExchangeRecord& record) {
    statistics.Add(record);
    if (outputGone) return;
    if (json) {
      std::cout << ExchangeJson(record, offset).dump(-1) << "\n";
    } else {
      std::cout << ExchangeLine(record, offset) << "\n";
    }
    if (!std::cout.flush()) outputGone = true;
  });
  Poll(context, outputGone);
  feed.Finish();
  if (outputGone) return kExitSuccess;
  if (!json) std::cout << "\n";
  return PrintStatistics(context, statistics, feed.Dropped());
}

int RunStats(const Context& context) {
  ExchangeFeed& feed = *context.feed;
  LinkStatistics statistics;
  const std::atomic<bool> outputGone{false};
  FinishFeed finish{feed};
  feed.AddSink([&](const ExchangeRecord& record) { statistics.Add(record); });
  Poll(context, outputGone);
  feed.Finish();
  return PrintStatistics(context, statistics, feed.Dropped());
}

}  // namespace kvn::cli
