// What a record of the journal of controller changes costs the write it follows: one append of a
// restore's record (five fields) to a journal that already holds thousands, formatting included,
// in a folder of its own under the system's temporary folder.
//   journal_append_median, journal_append_p95, journal_append_max: the time of one append.
//   journal_read_10000: reading a journal of 10000 records, as the journal window does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/journal_file.h"

int main() {
  namespace fs = std::filesystem;
  using Clock = std::chrono::steady_clock;
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("kvn-bench-journal-" + std::to_string(random()));
  const std::string path = (folder / "kvn5412ds" / "journal.jsonl").string();

  kvn::JournalRecord record;
  record.wallMicros = 1797501015123000;
  record.utcOffsetSeconds = 3 * 3600;
  record.program = "kvnctl";
  record.version = "1.3";
  record.port = "COM1";
  record.device = "/dev/ttyUSB0";
  record.address = 0x70;
  record.firmware = "1.03";
  record.serialNumber = "15.07.001";
  record.action = kvn::JournalAction::Restore;
  record.subject = "/home/engineer/stations/station-7.sav";
  for (int i = 0; i < 5; ++i) {
    record.fields.push_back({"regulation.analogRoles[" + std::to_string(i) + "]", "Регулирование",
                             "Аналоговые входы ( 4-20 mA )", "Аналоговый вход " + std::to_string(i + 1),
                             "Давление на входе", "Давление на выходе"});
  }
  record.outcome = kvn::JournalOutcome::Confirmed;

  constexpr int kRecords = 10000;
  std::vector<double> times;
  times.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    const Clock::time_point start = Clock::now();
    if (const std::error_code error = kvn::AppendJournalRecord(path, record)) {
      std::fprintf(stderr, "cannot append to %s: %s\n", path.c_str(), error.message().c_str());
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const Clock::time_point start = Clock::now();
  const kvn::JournalContents contents = kvn::ReadJournal(path);
  const double readMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (contents.records.size() != kRecords) {
    std::fprintf(stderr, "read back %zu records of %d\n", contents.records.size(), kRecords);
    return 1;
  }

  std::sort(times.begin(), times.end());
  std::printf("journal_append_median: %.3f ms\n", times[times.size() / 2]);
  std::printf("journal_append_p95: %.3f ms\n", times[times.size() * 95 / 100]);
  std::printf("journal_append_max: %.3f ms\n", times.back());
  std::printf("journal_read_10000: %.1f ms\n", readMs);
  return 0;
}
