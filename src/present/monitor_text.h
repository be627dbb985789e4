// The traffic monitor's texts: the exchange table's cells, the statistics panel's rows, the text
// file a user saves, and the window's own captions. One row of the table is one exchange, the
// request beside its answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/exchange_record.h"
#include "link/link_statistics.h"
#include "present/colours.h"

namespace kvn {

inline constexpr const char* kMonitorTitle = "Монитор обмена";
inline constexpr const char* kPauseText = "Пауза";
inline constexpr const char* kResumeText = "Продолжить";
inline constexpr const char* kClearText = "Очистить";
inline constexpr const char* kFailuresOnlyText = "Только ошибки";
inline constexpr const char* kRowCapText = "Не более строк:";
inline constexpr const char* kSaveTextText = "Сохранить как текст...";
inline constexpr const char* kSaveCaptureText = "Сохранить захват...";
inline constexpr const char* kResetStatisticsText = "Сбросить статистику";
inline constexpr const char* kStatisticsTitle = "Статистика обмена";
inline constexpr const char* kSaveTextTitle = "Сохранить обмен как текст";
inline constexpr const char* kSaveTextFilter = "Текстовые файлы (*.txt);;Все файлы (*)";
inline constexpr const char* kSaveCaptureTitle = "Сохранить захват обмена";
inline constexpr const char* kSaveCaptureFilter = "Файлы захвата (*.pcap);;Все файлы (*)";

// The rows the table keeps unless the user sets another number, and the limits of that number.
inline constexpr std::size_t kDefaultRowCap = 10000;
inline constexpr std::size_t kMinRowCap = 10;
inline constexpr std::size_t kMaxRowCap = 100000;

enum class MonitorColumn {
  Time,
  Command,
  Request,  // function, first register, count
  Verdict,
  ResponseTime,
  Sent,      // the request's bytes
  Received,  // the answer's bytes as they came; last, since it is the longest
};
inline constexpr std::size_t kMonitorColumnCount = 7;

std::span<const char* const, kMonitorColumnCount> MonitorColumnTitles();

// "CMD_ReadStatus"; an unknown code as its number.
std::string ExchangeCommandText(int command);

// The request decoded: "ф.3 рег.0x0000 кол.26"; nothing for a request too short to decode.
std::string RequestSummaryText(const ExchangeRecord& record);

// "Успешно", "Нет ответа", "Ошибка CRC: принят 0x1234, ожидался 0xABCD", "Исключение 2", ...
std::string MonitorVerdictText(const ExchangeRecord& record);
// The same words from the verdict and its detail alone: "Ошибка CRC" without the two values.
std::string VerdictReasonText(ExchangeVerdict verdict, std::uint8_t detail);

// Neither good nor sent: the exchange failed.
bool IsFailure(ExchangeVerdict verdict);

// The background of a failed exchange's row; none for the others.
std::optional<Rgb> ExchangeRowBackground(ExchangeVerdict verdict);

// Milliseconds with one decimal, "12.3"; empty when the exchange has no response time.
std::string MonitorResponseTimeText(std::int64_t responseMicros);

// The cell of one column; utcOffsetSeconds is the local zone's offset from UTC at the record's
// moment (east of Greenwich positive), for the time of day.
std::string ExchangeCellText(const ExchangeRecord& record, MonitorColumn column,
                             std::int64_t utcOffsetSeconds);

// The table as a text file: the header line, then one line per exchange, cells separated by
// tabs, each line ended by "\n".
std::string ExchangeTableHeader();
std::string ExchangeTableLine(const ExchangeRecord& record, std::int64_t utcOffsetSeconds);

// The row cap the user typed: decimal digits only (surrounding spaces allowed), limited to
// kMinRowCap..kMaxRowCap; nothing for a text that is no number.
std::optional<std::size_t> ParseRowCap(std::string_view text);
std::string RowCapText(std::size_t cap);

// "Строк: 120, потеряно записей: 3": the rows shown and the records the log lost to a full buffer.
std::string MonitorStatusText(std::size_t rows, std::uint64_t dropped);

// The path a text save writes to: the chosen one, with ".txt" added when its file name has no
// extension ("обмен" → "обмен.txt"; "обмен.log" and "v1.2/обмен.txt" stay).
std::string TextFilePath(std::string_view path);

// A save that failed: the file's path and the system's reason.
std::string SaveFailedText(const std::string& path, const std::string& reason);

// The statistics panel: one row per command code and a last row for the total.
inline constexpr const char* kStatisticsTotalText = "Всего";
std::span<const char* const> StatisticsColumnTitles();
std::vector<std::string> StatisticsRowTexts(const std::string& name, const LinkFigures& figures);

// "98.5": the share of good exchanges in percent with one decimal; empty with no exchange that
// expected an answer.
std::string GoodShareText(const LinkFigures& figures);

}  // namespace kvn
