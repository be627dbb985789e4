// The log of status reads that the window's "Записывать в CSV..." and `kvnctl log` write, and the
// trends window's CSV export: one row per read, a header naming the columns, numbers with "." as
// the decimal separator whatever the locale, UTC timestamps in ISO 8601 with milliseconds. Each
// row is flushed to the system as it is written, so a crash or a lost line loses at most the row
// under way.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

#include "present/trend_ring.h"

namespace kvn {

enum class LogFormat {
  Csv,        // header row, comma-separated rows
  JsonLines,  // one JSON object per line, keys named like the CSV columns
};

// "2026-12-16T19:00:00.250Z"
std::string IsoTimestamp(std::int64_t timeMs);

// The CSV header line with its line end; empty for JSON lines, which name every value.
std::string LogHeader(LogFormat format);
// One row with its line end. A value that is not a number stays empty (CSV) or null (JSON).
std::string LogRow(const TrendSample& sample, LogFormat format);

// The reason a log file failed, for the window's messages.
std::string LogFileErrorText(const std::error_code& why);

class StatusLogWriter {
 public:
  // Creates the file, or empties an existing one, and writes the header. False with `why` when the
  // file cannot be created or written.
  bool Open(const std::string& path, LogFormat format, std::error_code& why);
  // Appends one row and flushes it; false with `why` when it could not be written whole.
  bool Write(const TrendSample& sample, std::error_code& why);
  void Close();

  bool isOpen() const { return file_.is_open(); }
  const std::string& path() const { return path_; }
  // Rows written since Open.
  std::uint64_t rows() const { return rows_; }

 private:
  bool Put(const std::string& text, std::error_code& why);

  std::ofstream file_;
  std::string path_;
  LogFormat format_ = LogFormat::Csv;
  std::uint64_t rows_ = 0;
};

// The whole ring, oldest first, into a new or emptied file; empty, or why it failed.
std::error_code WriteTrendLog(const std::string& path, const TrendRing& ring, LogFormat format);

}  // namespace kvn
