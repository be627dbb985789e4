/*
 * Turns trend samples into log text and writes it to a file. A single column table drives the CSV
 * header, the CSV cells and the JSON keys, so both formats list the same values in the same order
 * after the time. StatusLogWriter must be opened before Write: Open truncates the file and writes
 * the header, and each Write appends, flushes and counts one row. WriteTrendLog runs that sequence
 * over a whole ring and returns the first error.
 */
#include "app/status_log.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "present/format.h"
#include "present/number_text.h"
#include "present/port_failure.h"

namespace kvn {
namespace {

namespace fs = std::filesystem;

enum class Kind { Value, Current, Frequency, Inputs, Outputs, Alarm };

struct Column {
  const char* name;
  Kind kind;
  int channel;  // for values and currents
};

// One table for the CSV header, the CSV rows and the JSON keys.
constexpr Column kColumns[] = {
    {"ch1", Kind::Value, 0},      {"ch2", Kind::Value, 1},      {"ch3", Kind::Value, 2},
    {"ch4", Kind::Value, 3},      {"ch5", Kind::Value, 4},      {"ch6", Kind::Value, 5},
    {"ch1_mA", Kind::Current, 0}, {"ch2_mA", Kind::Current, 1}, {"ch3_mA", Kind::Current, 2},
    {"ch4_mA", Kind::Current, 3}, {"ch5_mA", Kind::Current, 4}, {"ch6_mA", Kind::Current, 5},
    {"inputs", Kind::Inputs, 0},  {"outputs", Kind::Outputs, 0}, {"alarm", Kind::Alarm, 0},
    {"vfd_hz", Kind::Frequency, 0},
};
constexpr const char* kTimeColumn = "time";

// Physical values and currents to a thousandth, the frequency to a hundredth as the drive shows it.
std::string Real(double value, int decimals, LogFormat format) {
  // A NaN or infinite reading becomes null, which keeps the JSON line valid, or an empty cell, so
  // a NaN current gives ",," in a CSV row.
  if (!std::isfinite(value)) return format == LogFormat::JsonLines ? "null" : "";
  return FormatFixed(value, decimals);
}

std::string Cell(const TrendSample& sample, const Column& column, LogFormat format) {
  switch (column.kind) {
    case Kind::Value: return Real(sample.values[column.channel], 3, format);
    case Kind::Current: return Real(sample.currents[column.channel], 3, format);
    case Kind::Frequency: return Real(sample.frequency, 2, format);
    case Kind::Inputs: return std::to_string(sample.inputs);
    case Kind::Outputs: return std::to_string(sample.outputs);
    case Kind::Alarm: return std::to_string(sample.alarm);
  }
  // Reached only for a Kind value outside the enum; such a column gets an empty cell.
  return {};
}

// Callers zero errno before the stream call, so a value left by an earlier call is not reported; a
// failure that set no errno reports the given fallback code instead.
std::error_code LastError(std::errc otherwise) {
  return errno != 0 ? std::error_code(errno, std::generic_category())
                    : std::make_error_code(otherwise);
}

}  // namespace

std::string IsoTimestamp(std::int64_t timeMs) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds(timeMs)};
  // floor rounds toward the past, so times before the epoch still give the right date and a time
  // of day from 0 to 24 hours; timeMs 250 gives 1970-01-01T00:00:00.250Z.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  // At millisecond precision subseconds is 0..999, which fits the three digits of %03d.
  return Sprintf("%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                 static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                 static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                 static_cast<int>(clock.seconds().count()),
                 static_cast<int>(clock.subseconds().count()));
}

std::string LogHeader(LogFormat format) {
  if (format == LogFormat::JsonLines) return {};
  std::string header = kTimeColumn;
  for (const Column& column : kColumns) header += std::string(",") + column.name;
  return header + "\n";
}

std::string LogRow(const TrendSample& sample, LogFormat format) {
  if (format == LogFormat::Csv) {
    std::string row = IsoTimestamp(sample.timeMs);
    for (const Column& column : kColumns) row += "," + Cell(sample, column, format);
    return row + "\n";
  }
  // The time is a quoted string and every other value a bare number or null.
  std::string row = std::string("{\"") + kTimeColumn + "\":\"" + IsoTimestamp(sample.timeMs) + "\"";
  for (const Column& column : kColumns)
    row += std::string(",\"") + column.name + "\":" + Cell(sample, column, format);
  return row + "}\n";
}

std::string LogFileErrorText(const std::error_code& why) {
  if (why == std::errc::no_such_file_or_directory) return "папка не существует";
  if (why == std::errc::no_space_on_device) return "на диске нет места";
  if (why == std::errc::file_too_large) return "файл слишком велик";
  return SystemErrorText(why.value());
}

bool StatusLogWriter::Open(const std::string& path, LogFormat format, std::error_code& why) {
  // Closes a file still open from an earlier Open, so one writer can be reopened on another path.
  Close();
  errno = 0;
  file_.open(fs::path(path), std::ios::binary | std::ios::trunc);
  if (!file_.is_open()) {
    why = LastError(std::errc::io_error);
    return false;
  }
  path_ = path;
  format_ = format;
  rows_ = 0;
  // A JSON-lines header is empty and Put writes nothing for it; a CSV header that fails to write
  // closes the file again, so isOpen is false after a failed Open.
  if (Put(LogHeader(format), why)) return true;
  Close();
  return false;
}

bool StatusLogWriter::Write(const TrendSample& sample, std::error_code& why) {
  if (!Put(LogRow(sample, format_), why)) return false;
  ++rows_;
  return true;
}

bool StatusLogWriter::Put(const std::string& text, std::error_code& why) {
  if (text.empty()) return true;
  errno = 0;
  file_.write(text.data(), static_cast<std::streamsize>(text.size()));
  // The stream is checked after the flush, so an error in writing out the buffer is reported for
  // this row.
  file_.flush();
  if (file_) return true;
  why = LastError(std::errc::io_error);
  return false;
}

void StatusLogWriter::Close() {
  if (file_.is_open()) file_.close();
  // Resets the error flags that a failed open or write left on the stream.
  file_.clear();
}

std::error_code WriteTrendLog(const std::string& path, const TrendRing& ring, LogFormat format) {
  StatusLogWriter writer;
  std::error_code why;
  if (!writer.Open(path, format, why)) return why;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    if (!writer.Write(ring[i], why)) return why;
  }
  // After an early return the writer's destructor closes the file; here the empty error_code means
  // success.
  writer.Close();
  return {};
}

}  // namespace kvn
