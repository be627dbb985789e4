// The journal of controller changes in words: the names of its actions and outcomes, the reasons
// the journal itself gives, the journal window's columns and rows, kvnctl's lines, and which records
// a filter keeps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/journal_record.h"

namespace kvn {

// "Запись параметров управления", "Перезагрузка", ...
const char* JournalActionText(JournalAction action);
// "Подтверждено чтением", "Записано без проверки чтением", "Отправлено (ответа нет)", "Не выполнено".
const char* JournalOutcomeText(JournalOutcome outcome);

// The serial number as one field, for the record of its write ("15.07.001"); it stands with the
// address in the outputs/address page's group kAddressGroup.
inline constexpr const char* kSerialNumberFieldLabel = "Серийный №";

// The journal's own reasons for an outcome.
inline constexpr const char* kReadBackDiffersText = "Прочитанное из контроллера отличается от записанного";
inline constexpr const char* kNoResultText = "Связь остановлена до ответа контроллера";

// Said once per window when a record cannot be written; the write itself has gone on.
std::string JournalWriteFailedText(const std::string& path, const std::string& reason);

// The journal window.
inline constexpr const char* kJournalTitle = "Журнал записей";
std::vector<std::string> JournalColumns();
// One row per record: local time, controller (address, serial number), action with its subject,
// changed fields, outcome with its reason, program and port.
std::vector<std::string> JournalRowTexts(const JournalRecord& record);
// "Время отсутствия связи: 10 → 20"; the page and group go before the label when the label alone
// does not say where the field stands.
std::string FieldChangeText(const FieldChange& change);

// Which records to show: dates are local dates "YYYY-MM-DD", inclusive; the serial number is
// matched as part of the record's; empty or none: no limit.
struct JournalFilter {
  std::string serialNumber;
  std::optional<int> address;
  std::string fromDate;
  std::string toDate;
};
bool JournalRecordShown(const JournalRecord& record, const JournalFilter& filter);
// The rows of the records the filter keeps, newest first.
std::vector<std::vector<std::string>> JournalRows(const std::vector<JournalRecord>& records,
                                                  const JournalFilter& filter);
// The address filter as typed: hexadecimal, with or without 0x, 1 to FF; none for empty text or
// anything else.
std::optional<int> JournalAddressFilter(const std::string& text);
// Under the journal window's list: "Записей: 3 из 12", and how many lines held no record.
std::string JournalCountText(std::size_t shown, std::size_t total, int unreadableLines);
// "2026-12-17" as typed; false for anything that is no calendar date.
bool IsJournalDate(const std::string& text);

// kvnctl's line per record: "2026-12-17T12:50:15.123+03:00 kvnctl COM1 0x70 SN 15.07.001
// write_settings confirmed: Интервал опроса 25 → 50".
std::string JournalCliLine(const JournalRecord& record);

}  // namespace kvn
