/*
 * Turns exchange records and link statistics into the monitor's texts: table cells, tab-separated
 * lines for a saved file, verdict wording, row background and statistics rows. ExchangeCellText
 * sends each column to a helper; ExchangeTableHeader and ExchangeTableLine reuse the titles and
 * cells so a saved file matches the table. Statistics rows follow kStatisticsColumnTitles: name,
 * totals, one count per kCountedVerdicts entry, four times and the success share.
 */
#include "present/monitor_text.h"

#include <algorithm>
#include <array>

#include "link/commands.h"
#include "present/exchange_decode.h"
#include "present/exchange_text.h"
#include "present/format.h"
#include "present/number_text.h"

namespace kvn {
namespace {

constexpr std::array<const char*, kMonitorColumnCount> kMonitorColumnTitles = {
    "Время", "Команда", "Запрос", "Результат", "Ответ, мс", "Передано", "Принято",
};

// Sixteen titles: three leading, eight verdict counts, four times and the share, matching the
// order in which StatisticsRowTexts builds its cells.
constexpr const char* kStatisticsColumnTitles[] = {
    "Команда",    "Обменов",     "Успешно",    "Нет ответа", "Неполный",    "CRC",
    "Чужой адрес", "Исключение", "Эхо",        "Посторонние", "Отправлено", "Мин., мс",
    "Медиана, мс", "95%, мс",    "Макс., мс",  "Успешных, %",
};

// The failures' columns of the statistics, in the order of their titles.
constexpr ExchangeVerdict kCountedVerdicts[] = {
    ExchangeVerdict::NoAnswer,     ExchangeVerdict::Short,     ExchangeVerdict::Crc,
    ExchangeVerdict::WrongAddress, ExchangeVerdict::Exception, ExchangeVerdict::UnexpectedEcho,
    ExchangeVerdict::Garbage,      ExchangeVerdict::Sent,
};

// The standard exception codes a MODBUS slave answers with.
const char* ExceptionName(std::uint8_t code) {
  // Only codes 1 to 4 have names; any other returns null and the caller prints the bare number.
  switch (code) {
    case 1: return "недопустимая функция";
    case 2: return "недопустимый адрес данных";
    case 3: return "недопустимое значение";
    case 4: return "отказ устройства";
    default: return nullptr;
  }
}

// Microseconds shown as milliseconds with one decimal: 12345 µs is 12.345 ms before FormatFixed.
std::string MillisecondsText(std::int64_t micros) { return FormatFixed(double(micros) / 1000.0, 1); }

}  // namespace

std::span<const char* const, kMonitorColumnCount> MonitorColumnTitles() { return kMonitorColumnTitles; }

std::string ExchangeCommandText(int command) {
  const char* name = CommandName(command);
  // A command without a name shows its number.
  return name != nullptr ? name : std::to_string(command);
}

std::string RequestSummaryText(const ExchangeRecord& record) {
  const std::optional<DecodedRequest> request = DecodeRequest(record);
  // An undecodable request leaves the cell empty; otherwise function 3, register 0x0010, count 4
  // reads "ф.3 рег.0x0010 кол.4".
  if (!request) return {};
  return Sprintf("ф.%u рег.0x%04X кол.%u", unsigned{request->function}, unsigned{request->firstRegister},
                 unsigned{request->count});
}

std::string MonitorVerdictText(const ExchangeRecord& record) {
  if (record.verdict == ExchangeVerdict::Crc) {
    // A CRC verdict names both checksums when AnswerCrcMismatch can recover them; otherwise the
    // generic reason text is used.
    if (const std::optional<CrcMismatch> crc = AnswerCrcMismatch(record)) {
      return Sprintf("Ошибка CRC: принят 0x%04X, ожидался 0x%04X", unsigned{crc->received},
                     unsigned{crc->expected});
    }
  }
  return VerdictReasonText(record.verdict, record.detail);
}

std::string VerdictReasonText(ExchangeVerdict verdict, std::uint8_t detail) {
  switch (verdict) {
    case ExchangeVerdict::Good: return "Успешно";
    case ExchangeVerdict::NoAnswer: return "Нет ответа";
    case ExchangeVerdict::Short: return "Неполный ответ";
    case ExchangeVerdict::Crc: return "Ошибка CRC";
    case ExchangeVerdict::WrongAddress: return Sprintf("Ответ с чужого адреса 0x%02X", unsigned{detail});
    case ExchangeVerdict::Exception: {
      const char* name = ExceptionName(detail);
      return name != nullptr ? Sprintf("Исключение %u (%s)", unsigned{detail}, name)
                             : Sprintf("Исключение %u", unsigned{detail});
    }
    case ExchangeVerdict::UnexpectedEcho: return "Эхо запроса";
    case ExchangeVerdict::Garbage: return "Посторонние байты";
    case ExchangeVerdict::Sent: return "Отправлено";
  }
  // Reached only for a value outside the listed verdicts.
  return {};
}

bool IsFailure(ExchangeVerdict verdict) {
  // Sent is no failure, like Good, so only the other verdicts get the pink background.
  return verdict != ExchangeVerdict::Good && verdict != ExchangeVerdict::Sent;
}

std::optional<Rgb> ExchangeRowBackground(ExchangeVerdict verdict) {
  if (!IsFailure(verdict)) return std::nullopt;
  return Rgb{255, 200, 200};
}

std::string MonitorResponseTimeText(std::int64_t responseMicros) {
  // A negative time leaves the cell empty.
  return responseMicros < 0 ? std::string() : MillisecondsText(responseMicros);
}

std::string ExchangeCellText(const ExchangeRecord& record, MonitorColumn column,
                             std::int64_t utcOffsetSeconds) {
  switch (column) {
    case MonitorColumn::Time: return TimeOfDayText(record.wallMicros, utcOffsetSeconds);
    case MonitorColumn::Command: return ExchangeCommandText(record.command);
    case MonitorColumn::Request: return RequestSummaryText(record);
    case MonitorColumn::Sent: return RequestHex(record);
    case MonitorColumn::Received: return AnswerHex(record);
    case MonitorColumn::Verdict: return MonitorVerdictText(record);
    case MonitorColumn::ResponseTime: return MonitorResponseTimeText(record.responseMicros);
  }
  return {};
}

std::string ExchangeTableHeader() {
  std::string line;
  for (const char* title : kMonitorColumnTitles) {
    if (!line.empty()) line += '\t';
    line += title;
  }
  return line + '\n';
}

std::string ExchangeTableLine(const ExchangeRecord& record, std::int64_t utcOffsetSeconds) {
  std::string line;
  // Columns go by MonitorColumn's numeric value 0..kMonitorColumnCount-1, so the enumerators must
  // number the columns in the order of kMonitorColumnTitles for each line to sit under the header.
  for (std::size_t column = 0; column < kMonitorColumnCount; ++column) {
    if (column > 0) line += '\t';
    line += ExchangeCellText(record, static_cast<MonitorColumn>(column), utcOffsetSeconds);
  }
  return line + '\n';
}

std::optional<std::size_t> ParseRowCap(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  // Trims trailing spaces too; a last non-space character exists because the all-space case
  // returned above.
  text.remove_suffix(text.size() - text.find_last_not_of(' ') - 1);
  // Anything but digits after trimming, such as a sign or "1e3", gives none.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::int64_t value = ParseDecimalInteger(text);
  // Values out of range are clamped to kMinRowCap..kMaxRowCap, not refused.
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(value, std::int64_t{kMinRowCap}, std::int64_t{kMaxRowCap}));
}

std::string RowCapText(std::size_t cap) { return std::to_string(cap); }

std::string MonitorStatusText(std::size_t rows, std::uint64_t dropped) {
  std::string text = "Строк: " + std::to_string(rows);
  // Lost records are mentioned only when there were some.
  if (dropped > 0) text += ", потеряно записей: " + std::to_string(dropped);
  return text;
}

std::string TextFilePath(std::string_view path) {
  // The name starts after the last / or \, so a dot in a directory does not count: "dir.v/log"
  // becomes "dir.v/log.txt".
  const std::size_t nameStart = path.find_last_of("/\\") == std::string_view::npos ? 0 : path.find_last_of("/\\") + 1;
  const std::string_view name = path.substr(nameStart);
  // A dot that begins the name (".обмен") marks no extension.
  const std::size_t dot = name.find_last_of('.');
  // "a.csv" stays as given; ".обмен" and "log" get ".txt" added.
  if (dot != std::string_view::npos && dot > 0) return std::string(path);
  return std::string(path) + ".txt";
}

std::string SaveFailedText(const std::string& path, const std::string& reason) {
  return "Не удалось сохранить файл:\n" + path + "\n" + reason;
}

std::span<const char* const> StatisticsColumnTitles() { return kStatisticsColumnTitles; }

std::string GoodShareText(const LinkFigures& figures) {
  const std::uint64_t sent = figures.byVerdict[std::size_t(ExchangeVerdict::Sent)];
  // No share when exchanges do not exceed the Sent count, for example 5 exchanges that were all
  // Sent, or none at all.
  if (figures.exchanges <= sent) return {};
  return FormatFixed(figures.goodShare() * 100.0, 1);
}

std::vector<std::string> StatisticsRowTexts(const std::string& name, const LinkFigures& figures) {
  std::vector<std::string> row{name, std::to_string(figures.exchanges), std::to_string(figures.good)};
  for (ExchangeVerdict verdict : kCountedVerdicts) {
    row.push_back(std::to_string(figures.byVerdict[std::size_t(verdict)]));
  }
  if (figures.times) {
    for (std::int64_t micros :
         {figures.times->min, figures.times->median, figures.times->p95, figures.times->max}) {
      row.push_back(MillisecondsText(micros));
    }
  } else {
    // Without times, four empty cells keep the share in its own column.
    row.insert(row.end(), 4, std::string());
  }
  row.push_back(GoodShareText(figures));
  return row;
}

}  // namespace kvn
