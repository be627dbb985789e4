/*
 * Renders journal records as text for the journal window, kvnctl's lines and the filter. Table
 * lookups map the action and outcome enums to words. JournalRows walks the records newest first,
 * keeps those JournalRecordShown accepts and turns each into JournalRowTexts, which builds its
 * cells from ControllerText, FieldChangeText and OutcomeText. Dates for filtering and display come
 * from LocalTimeText, whose first ten characters are read as the local "YYYY-MM-DD".
 */
#include "present/journal_text.h"

#include <chrono>

#include "present/format.h"

namespace kvn {
namespace {

constexpr const char* kActionTexts[] = {
    "Запись параметров управления",
    "Запись калибровочных констант",
    "Запись параметров регулирования",
    "Запись серийного номера",
    "Запись нового адреса",
    "Калибровка канала",
    "Задание состояния выходов",
    "Задание значения ЦАП",
    "Управление ПЧ",
    "Перезагрузка",
    "Сброс аварий",
    "Запись параметров из файла",
    "Загрузка программы",
};
// Indexing by the enum's value needs one text per action in enum order; this ties the table's size
// to the last action plus one.
static_assert(std::size(kActionTexts) == static_cast<std::size_t>(JournalAction::FlashLoad) + 1);

constexpr const char* kOutcomeTexts[] = {
    "Подтверждено чтением",
    "Записано без проверки чтением",
    "Отправлено (контроллер не отвечает на эту команду)",
    "Не выполнено",
};
// The same rule for outcomes, up to Failed.
static_assert(std::size(kOutcomeTexts) == static_cast<std::size_t>(JournalOutcome::Failed) + 1);

constexpr std::string_view kArrow = " → ";

std::string ControllerText(const JournalRecord& record) {
  // The address as "0x%02X", then the serial number and firmware only when they were recorded.
  std::string text = Sprintf("0x%02X", static_cast<unsigned>(record.address));
  if (!record.serialNumber.empty()) text += ", SN " + record.serialNumber;
  if (!record.firmware.empty()) text += ", ПО " + record.firmware;
  return text;
}

std::string OutcomeText(const JournalRecord& record) {
  std::string text = JournalOutcomeText(record.outcome);
  if (!record.reason.empty()) text += ": " + record.reason;
  return text;
}

// The local date of the record, "YYYY-MM-DD".
std::string LocalDate(const JournalRecord& record) {
  return LocalTimeText(record.wallMicros, record.utcOffsetSeconds).substr(0, 10);
}

}  // namespace

const char* JournalActionText(JournalAction action) { return kActionTexts[static_cast<std::size_t>(action)]; }

const char* JournalOutcomeText(JournalOutcome outcome) { return kOutcomeTexts[static_cast<std::size_t>(outcome)]; }

std::string JournalWriteFailedText(const std::string& path, const std::string& reason) {
  return "Журнал записей не ведётся: файл " + path + " не записывается (" + reason +
         ").\nЗаписи в контроллер выполняются как обычно; это сообщение больше не появится.";
}

std::vector<std::string> JournalColumns() {
  return {"Время", "Контроллер", "Действие", "Изменения", "Результат", "Программа"};
}

std::string FieldChangeText(const FieldChange& change) {
  std::string where;
  for (const std::string* part : {&change.page, &change.group}) {
    // Page and group each add "name / " only when set, so a field with only a group reads "group /
    // label: old → new"; an unknown old value shows as "?".
    if (!part->empty()) where += *part + " / ";
  }
  return where + change.label + ": " + (change.oldValue.empty() ? std::string("?") : change.oldValue) +
         std::string(kArrow) + change.newValue;
}

std::vector<std::string> JournalRowTexts(const JournalRecord& record) {
  std::string action = JournalActionText(record.action);
  if (!record.subject.empty()) action += ": " + record.subject;
  std::string fields;
  for (const FieldChange& change : record.fields) {
    if (!fields.empty()) fields += "; ";
    fields += FieldChangeText(change);
  }
  std::string program = record.program + " " + record.version + ", " + record.port;
  if (!record.device.empty()) program += " (" + record.device + ")";
  // The local time as the user reads it: date and time to the second, without the offset.
  std::string time = LocalTimeText(record.wallMicros, record.utcOffsetSeconds).substr(0, 19);
  // Characters 0..18 are "YYYY-MM-DDTHH:MM:SS"; replacing the T at index 10 gives "YYYY-MM-DD
  // HH:MM:SS".
  time[10] = ' ';
  return {time, ControllerText(record), action, fields, OutcomeText(record), program};
}

bool IsJournalDate(const std::string& text) {
  unsigned year = 0, month = 0, day = 0;
  // The shape is checked before stoi, so stoi only ever sees short runs of digits and cannot
  // throw.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  year = static_cast<unsigned>(std::stoi(text.substr(0, 4)));
  month = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
  day = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
  using namespace std::chrono;
  // year_month_day::ok rejects a day past the month's end, such as month 02 day 30, and a month or
  // day of 00.
  return year_month_day(std::chrono::year(static_cast<int>(year)), std::chrono::month(month), std::chrono::day(day)).ok();
}

bool JournalRecordShown(const JournalRecord& record, const JournalFilter& filter) {
  // The serial number matches as a substring, so typing part of a number keeps every record that
  // contains it.
  if (!filter.serialNumber.empty() && record.serialNumber.find(filter.serialNumber) == std::string::npos) return false;
  if (filter.address && record.address != *filter.address) return false;
  const std::string date = LocalDate(record);
  // Plain string comparison orders the dates because both are zero-padded "YYYY-MM-DD"; both
  // bounds are inclusive, as only strictly earlier or later dates are dropped.
  if (!filter.fromDate.empty() && date < filter.fromDate) return false;
  if (!filter.toDate.empty() && date > filter.toDate) return false;
  return true;
}

std::vector<std::vector<std::string>> JournalRows(const std::vector<JournalRecord>& records,
                                                  const JournalFilter& filter) {
  std::vector<std::vector<std::string>> rows;
  // The file holds the records in the order they were written; two programs may interleave, but
  // never out of time order by more than a moment.
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    // Reverse iteration puts the newest records first.
    if (JournalRecordShown(*record, filter)) rows.push_back(JournalRowTexts(*record));
  }
  return rows;
}

std::optional<int> JournalAddressFilter(const std::string& text) {
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  // After trimming spaces and an optional 0x or 0X prefix, one or two hex digits must remain: "
  // 0x7f " gives 127, "100" or "g1" give none.
  if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  // Address 0 is refused, so the accepted range is 1 to 0xFF.
  if (value == 0) return std::nullopt;
  return value;
}

std::string JournalCountText(std::size_t shown, std::size_t total, int unreadableLines) {
  std::string text = Sprintf("Записей: %zu из %zu", shown, total);
  // The unreadable-lines part is added only when some lines held no record.
  if (unreadableLines > 0) text += Sprintf("; строк без записи: %d", unreadableLines);
  return text;
}

std::string JournalCliLine(const JournalRecord& record) {
  // Unlike the window's row, the kvnctl line keeps LocalTimeText whole, offset included, and uses
  // the action and outcome keys instead of their texts.
  std::string line = LocalTimeText(record.wallMicros, record.utcOffsetSeconds) + " " + record.program + " " +
                     record.port + Sprintf(" 0x%02X", static_cast<unsigned>(record.address));
  if (!record.serialNumber.empty()) line += " SN " + record.serialNumber;
  line += std::string(" ") + JournalActionKey(record.action);
  if (!record.subject.empty()) line += " (" + record.subject + ")";
  line += std::string(" ") + JournalOutcomeKey(record.outcome);
  if (!record.reason.empty()) line += " (" + record.reason + ")";
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    // Fields follow after ": ", separated by "; ".
    line += (i == 0 ? ": " : "; ") + FieldChangeText(record.fields[i]);
  }
  return line;
}

}  // namespace kvn
