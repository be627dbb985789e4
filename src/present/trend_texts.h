// What the trends window and the status log show and say: the series with their names and
// colours, the time windows, the values at a cursor, and the messages about the log files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "present/colours.h"
#include "present/trend_ring.h"

namespace kvn {

inline constexpr const char* kTrendsTitle = "Тренды";

// Series 0..5 are the channels, series 6 the drive frequency on its own axis.
inline constexpr int kTrendSeriesCount = kTrendChannels + 1;
inline constexpr int kFrequencySeries = kTrendChannels;

enum class TrendUnit { Physical, Current };

struct TrendSeries {
  const char* name;  // "Канал 1" ... "Канал 6", "Частота ПЧ"
  const char* shortName;  // in the cursor readout: "К1" ... "К6", "F"
  Rgb colour;
};
std::span<const TrendSeries, kTrendSeriesCount> TrendSeriesTable();

// The plotted value of a series in a sample: the channel's physical value or current, or the
// drive frequency in Hz whatever the unit.
double TrendValue(const TrendSample& sample, int series, TrendUnit unit);

struct TrendUnitChoice {
  TrendUnit unit;
  const char* text;  // the switch's item
  const char* axis;  // the left axis's label
};
std::span<const TrendUnitChoice> TrendUnits();
inline constexpr const char* kFrequencyAxisLabel = "Частота ПЧ, Гц";
inline constexpr const char* kTimeAxisLabel = "Время";

struct TrendSpan {
  int minutes;
  const char* text;  // "1 мин" ...
};
// 1, 5, 15 and 60 minutes; the window opens on the first.
std::span<const TrendSpan> TrendSpans();

inline constexpr const char* kTrendPauseText = "Пауза";
inline constexpr const char* kTrendFollowText = "Следить";
inline constexpr const char* kSaveCsvText = "Сохранить CSV";
inline constexpr const char* kSavePngText = "Сохранить PNG";
inline constexpr const char* kCsvFilter = "Файлы CSV (*.csv)";
inline constexpr const char* kPngFilter = "Изображения PNG (*.png)";
inline constexpr const char* kLogDialogTitle = "Записывать в CSV";
inline constexpr const char* kNoSamplesText = "Нет данных";

// The sample closest in time to timeMs; none for an empty ring. Times are taken as rising.
std::optional<std::size_t> NearestSample(const TrendRing& ring, std::int64_t timeMs);

// The local clock time of a sample, "14:03:07.250"; utcOffsetMinutes is the desktop's offset.
std::string TrendClockText(std::int64_t timeMs, int utcOffsetMinutes);

// The cursor readout: "14:03:07.250  К1 1.234  К2 ...  F 49.50 Гц", only the visible series.
std::string TrendReadout(const TrendSample& sample, TrendUnit unit,
                         std::span<const bool, kTrendSeriesCount> visible, int utcOffsetMinutes);

// The name the log's file dialog proposes: "kvn-20261216-140307.csv" in local time.
std::string SuggestedLogName(std::int64_t timeMs, int utcOffsetMinutes);

// Messages about log and export files. `why` comes from the file operation.
std::string LogOpenFailedText(const std::string& path, const std::error_code& why);
std::string LogWriteFailedText(const std::string& path, std::uint64_t rows, const std::error_code& why);
std::string LogLinkLostText(const std::string& path, std::uint64_t rows);
std::string ExportFailedText(const std::string& path, const std::string& why);

}  // namespace kvn
