/*
 * Holds the trends window's fixed tables (series names and colours, unit choices and time spans)
 * and turns samples into the texts that window shows. NearestSample finds the cursor's sample by
 * binary search over the ring's rising times. The clock, readout and file-name texts add the
 * desktop's offset to the UTC time before slicing IsoTimestamp's fixed-width text. The log
 * messages only join a path, a reason and a row count.
 */
#include "present/trend_texts.h"

#include <algorithm>
#include <cmath>

#include "app/status_log.h"
#include "present/format.h"
#include "present/number_text.h"

namespace kvn {
namespace {

// Distinct on a white plot and from each other; the frequency in black on its own axis.
constexpr TrendSeries kSeries[kTrendSeriesCount] = {
    {"Канал 1", "К1", {0, 90, 200}},   {"Канал 2", "К2", {220, 30, 30}},
    {"Канал 3", "К3", {0, 150, 60}},   {"Канал 4", "К4", {230, 130, 0}},
    {"Канал 5", "К5", {150, 40, 180}}, {"Канал 6", "К6", {0, 170, 190}},
    {"Частота ПЧ", "F", {0, 0, 0}},
};

constexpr TrendUnitChoice kUnits[] = {
    {TrendUnit::Physical, "Физическая величина", "Значение"},
    {TrendUnit::Current, "Ток, мА", "Ток, мА"},
};

constexpr TrendSpan kSpans[] = {{1, "1 мин"}, {5, "5 мин"}, {15, "15 мин"}, {60, "60 мин"}};

// Values to a thousandth as the channel list shows currents; the frequency as the status list does.
std::string ReadoutNumber(double value, int decimals) {
  // A value that is not finite, such as the NaN currents of samples taken before the calibration
  // was read, shows as a dash.
  return std::isfinite(value) ? FormatFixed(value, decimals) : "—";
}

}  // namespace

std::span<const TrendSeries, kTrendSeriesCount> TrendSeriesTable() { return kSeries; }

double TrendValue(const TrendSample& sample, int series, TrendUnit unit) {
  // The frequency series ignores the unit; any other series indexes the channel arrays directly,
  // so it must lie in 0..kTrendChannels - 1.
  if (series == kFrequencySeries) return sample.frequency;
  return unit == TrendUnit::Physical ? sample.values[series] : sample.currents[series];
}

std::span<const TrendUnitChoice> TrendUnits() { return kUnits; }

std::span<const TrendSpan> TrendSpans() { return kSpans; }

std::optional<std::size_t> NearestSample(const TrendRing& ring, std::int64_t timeMs) {
  if (ring.empty()) return std::nullopt;
  std::size_t low = 0;
  std::size_t high = ring.size();  // first sample at or after timeMs lies in [low, high]
  // Lower-bound search: the loop ends with low at the first sample not earlier than timeMs, or at
  // size() when every sample is earlier.
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (ring[middle].timeMs < timeMs) low = middle + 1;
    else high = middle;
  }
  // Every sample is earlier than timeMs, so the newest one is the nearest.
  if (low == ring.size()) return low - 1;
  // Between two samples, the earlier one wins a tie; e.g. with times 1000 and 1250 and timeMs
  // 1125, both distances are 125, so the index of 1000 is returned.
  if (low > 0 && timeMs - ring[low - 1].timeMs <= ring[low].timeMs - timeMs) return low - 1;
  return low;
}

std::string TrendClockText(std::int64_t timeMs, int utcOffsetMinutes) {
  // The offset in minutes becomes milliseconds so that the UTC text reads as local clock time;
  // e.g. an offset of 180 adds 10800000 ms.
  const std::string iso = IsoTimestamp(timeMs + std::int64_t{utcOffsetMinutes} * 60000);
  return iso.substr(11, 12);  // "hh:mm:ss.mmm" of "yyyy-mm-ddThh:mm:ss.mmmZ"
}

std::string TrendReadout(const TrendSample& sample, TrendUnit unit,
                         std::span<const bool, kTrendSeriesCount> visible, int utcOffsetMinutes) {
  std::string text = TrendClockText(sample.timeMs, utcOffsetMinutes);
  for (int s = 0; s < kTrendSeriesCount; ++s) {
    if (!visible[s]) continue;
    text += "  ";
    text += kSeries[s].shortName;
    if (s == kFrequencySeries) {
      // The frequency always gets two decimals and its unit, whatever the unit switch says;
      // channel values get three decimals and no unit.
      text += " " + ReadoutNumber(sample.frequency, 2) + " Гц";
    } else {
      text += " " + ReadoutNumber(TrendValue(sample, s, unit), 3);
    }
  }
  return text;
}

std::string SuggestedLogName(std::int64_t timeMs, int utcOffsetMinutes) {
  // "yyyy-mm-ddThh:mm:ss.mmmZ" without its separators and fraction
  const std::string iso = IsoTimestamp(timeMs + std::int64_t{utcOffsetMinutes} * 60000);
  // Takes the year, month, day, hour, minute and second digits from their fixed positions, which
  // drops the separators and the milliseconds.
  return "kvn-" + iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2) + "-" + iso.substr(11, 2) +
         iso.substr(14, 2) + iso.substr(17, 2) + ".csv";
}

std::string LogOpenFailedText(const std::string& path, const std::error_code& why) {
  return "Не удалось создать файл " + path + ": " + LogFileErrorText(why) + ".";
}

std::string LogWriteFailedText(const std::string& path, std::uint64_t rows, const std::error_code& why) {
  return "Запись в файл " + path + " остановлена: " + LogFileErrorText(why) + ".\nСохранено строк: " +
         std::to_string(rows) + ".";
}

std::string LogLinkLostText(const std::string& path, std::uint64_t rows) {
  return "Связь с контроллером потеряна.\nВсе строки, записанные до обрыва, сохранены в файле " + path +
         " (строк: " + std::to_string(rows) + ").\nЗапись продолжится, когда связь восстановится.";
}

std::string ExportFailedText(const std::string& path, const std::string& why) {
  return "Не удалось сохранить файл " + path + ": " + why + ".";
}

}  // namespace kvn
