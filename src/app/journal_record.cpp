/*
 * Converts journal records to and from single-line JSON. JournalLine writes every field, with the
 * time given both in UTC and as local wall time with its offset. ParseJournalLine requires the
 * times, action, outcome and address, and takes any other missing text as empty. Actions and
 * outcomes are stored as keys from two tables indexed by enumerator value. Times pass through a
 * 23-character civil form to the millisecond, so anything finer is lost on a round trip.
 */
#include "app/journal_record.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "app/json_value.h"

namespace kvn {
namespace {

// Indexed by JournalAction value. These strings are what the file holds, so reordering or renaming
// them changes what lines already written parse as.
constexpr const char* kActionKeys[] = {
    "write_settings", "write_calibration", "write_regulation", "write_serial_number", "write_address",
    "calibrate_channel", "set_outputs", "set_dac", "drive_power", "reboot", "reset_alarms", "restore",
    "flash_load",
};
// Fails to compile when the table's length differs from FlashLoad's value plus one.
static_assert(std::size(kActionKeys) == static_cast<std::size_t>(JournalAction::FlashLoad) + 1);

// Indexed by JournalOutcome value, running from confirmed to failed.
constexpr const char* kOutcomeKeys[] = {"confirmed", "written", "sent", "failed"};
static_assert(std::size(kOutcomeKeys) == static_cast<std::size_t>(JournalOutcome::Failed) + 1);

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

struct CivilTime {
  int year;
  unsigned month, day, hour, minute, second, millis;
};

// floor rather than truncation keeps times before 1970 on the right day, and anything below a
// millisecond is dropped: 86'400'001'500 µs gives 1970-01-02 00:00:00.001.
CivilTime ToCivil(std::int64_t micros) {
  using namespace std::chrono;
  const sys_time<microseconds> time{microseconds(micros)};
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> clock(floor<milliseconds>(time - day));
  return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
          static_cast<unsigned>(clock.hours().count()), static_cast<unsigned>(clock.minutes().count()),
          static_cast<unsigned>(clock.seconds().count()), static_cast<unsigned>(clock.subseconds().count())};
}

// Exactly 23 characters for four-digit years, the length that ReadCivil and ParseJournalLine take
// as the end of the time.
std::string CivilText(const CivilTime& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02u.%03u", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millis);
  return text;
}

// Reads "YYYY-MM-DDTHH:MM:SS.mmm" at the start of text; the microseconds since 1970 it names as
// UTC, or none.
std::optional<std::int64_t> ReadCivil(std::string_view text) {
  int year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  // Text shorter than 23 characters fails here.
  const std::string head(text.substr(0, 23));
  if (head.size() != 23 || std::sscanf(head.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u.%3u", &year, &month, &day, &hour,
                                       &minute, &second, &millis) != 7) {
    return std::nullopt;
  }
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  // A second of 60 is accepted, but the date itself must exist, so February 30 fails.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const auto time = sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millis);
  return duration_cast<microseconds>(time.time_since_epoch()).count();
}

// "+03:00" → 10800; none for anything else.
std::optional<std::int64_t> ReadOffset(std::string_view text) {
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  unsigned hours = 0, minutes = 0;
  const std::string digits(text.substr(1));
  if (std::sscanf(digits.c_str(), "%2u:%2u", &hours, &minutes) != 2 || minutes > 59) return std::nullopt;
  // For example, "-05:30" gives (5 × 60 + 30) × 60 = 19800, negated to -19800.
  const std::int64_t seconds = (std::int64_t{hours} * 60 + minutes) * 60;
  return text[0] == '-' ? -seconds : seconds;
}

// Empty text is stored as a default JsonValue rather than as an empty string. TextAt gives empty
// text for any name where StringAt finds no string.
void AddText(JsonValue& json, const char* name, const std::string& text) {
  json.Add(name, text.empty() ? JsonValue() : JsonValue::String(text));
}

std::string TextAt(const JsonValue& json, std::string_view name) { return json.StringAt(name).value_or(""); }

}  // namespace

const char* JournalActionKey(JournalAction action) { return kActionKeys[static_cast<std::size_t>(action)]; }

const char* JournalOutcomeKey(JournalOutcome outcome) { return kOutcomeKeys[static_cast<std::size_t>(outcome)]; }

std::optional<JournalAction> JournalActionFromKey(std::string_view key) {
  for (std::size_t i = 0; i < std::size(kActionKeys); ++i) {
    if (key == kActionKeys[i]) return static_cast<JournalAction>(i);
  }
  return std::nullopt;
}

std::optional<JournalOutcome> JournalOutcomeFromKey(std::string_view key) {
  for (std::size_t i = 0; i < std::size(kOutcomeKeys); ++i) {
    if (key == kOutcomeKeys[i]) return static_cast<JournalOutcome>(i);
  }
  return std::nullopt;
}

std::string UtcTimeText(std::int64_t wallMicros) { return CivilText(ToCivil(wallMicros)) + "Z"; }

std::string LocalTimeText(std::int64_t wallMicros, std::int64_t utcOffsetSeconds) {
  // An offset of -19800 is 330 minutes, written "-05:30"; the clock time is shifted by the offset
  // before it is formatted.
  const std::int64_t offsetMinutes = (utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds) / 60;
  char zone[40];
  std::snprintf(zone, sizeof zone, "%c%02lld:%02lld", utcOffsetSeconds < 0 ? '-' : '+',
                static_cast<long long>(offsetMinutes / 60), static_cast<long long>(offsetMinutes % 60));
  return CivilText(ToCivil(wallMicros + utcOffsetSeconds * kMicrosPerSecond)) + zone;
}

std::string JournalLine(const JournalRecord& record) {
  JsonValue json = JsonValue::Object();
  json.Add("time_utc", JsonValue::String(UtcTimeText(record.wallMicros)));
  json.Add("time_local", JsonValue::String(LocalTimeText(record.wallMicros, record.utcOffsetSeconds)));
  json.Add("program", JsonValue::String(record.program));
  json.Add("version", JsonValue::String(record.version));
  json.Add("port", JsonValue::String(record.port));
  AddText(json, "device", record.device);
  json.Add("address", JsonValue::Number(record.address));
  AddText(json, "firmware", record.firmware);
  AddText(json, "serial_number", record.serialNumber);
  json.Add("action", JsonValue::String(JournalActionKey(record.action)));
  AddText(json, "subject", record.subject);
  JsonValue fields = JsonValue::Array();
  for (const FieldChange& field : record.fields) {
    JsonValue change = JsonValue::Object();
    change.Add("key", JsonValue::String(field.key));
    change.Add("page", JsonValue::String(field.page));
    change.Add("group", JsonValue::String(field.group));
    change.Add("label", JsonValue::String(field.label));
    AddText(change, "old", field.oldValue);
    change.Add("new", JsonValue::String(field.newValue));
    fields.Push(std::move(change));
  }
  json.Add("fields", std::move(fields));
  json.Add("outcome", JsonValue::String(JournalOutcomeKey(record.outcome)));
  AddText(json, "reason", record.reason);
  // The newline ends the record, so one AppendToFile call writes exactly one line.
  return json.Dump() + "\n";
}

std::optional<JournalRecord> ParseJournalLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const std::optional<JsonValue> json = ParseJson(line);
  if (!json || json->kind() != JsonValue::Kind::Object) return std::nullopt;
  const auto utc = json->StringAt("time_utc");
  const auto local = json->StringAt("time_local");
  const auto action = JournalActionFromKey(json->StringAt("action").value_or(""));
  const auto outcome = JournalOutcomeFromKey(json->StringAt("outcome").value_or(""));
  const auto address = json->NumberAt("address");
  // These five are required; every other text field reads as empty when missing.
  if (!utc || !local || !action || !outcome || !address) return std::nullopt;
  const auto wall = ReadCivil(*utc);
  const auto localWall = ReadCivil(*local);
  // The local time must carry a six-character offset after its 23 characters, and the UTC time
  // exactly "Z". The local clock is parsed only to check it.
  const auto offset = local->size() > 23 ? ReadOffset(std::string_view(*local).substr(23)) : std::nullopt;
  if (!wall || !localWall || !offset || utc->substr(23) != "Z") return std::nullopt;

  JournalRecord record;
  record.wallMicros = *wall;
  record.utcOffsetSeconds = *offset;
  record.program = TextAt(*json, "program");
  record.version = TextAt(*json, "version");
  record.port = TextAt(*json, "port");
  record.device = TextAt(*json, "device");
  record.address = static_cast<int>(*address);
  record.firmware = TextAt(*json, "firmware");
  record.serialNumber = TextAt(*json, "serial_number");
  record.action = *action;
  record.subject = TextAt(*json, "subject");
  // A missing "fields" entry leaves the record with no changes.
  if (const JsonValue* fields = json->Find("fields")) {
    for (const JsonValue& field : fields->items()) {
      record.fields.push_back({TextAt(field, "key"), TextAt(field, "page"), TextAt(field, "group"), TextAt(field, "label"),
                               TextAt(field, "old"), TextAt(field, "new")});
    }
  }
  record.outcome = *outcome;
  record.reason = TextAt(*json, "reason");
  return record;
}

std::int64_t LocalUtcOffsetSeconds(std::int64_t wallMicros) {
  // localtime and gmtime share one buffer of the C library.
  static std::mutex cLibrary;
  // The lock serializes only the calls made through this function.
  std::lock_guard lock(cLibrary);
  const std::time_t at = static_cast<std::time_t>(wallMicros / kMicrosPerSecond);
  const std::tm local = *std::localtime(&at);
  const std::tm utc = *std::gmtime(&at);
  // The day difference wraps at the end of a year. UTC 23:00 on 31 December (yday 364) against
  // local 02:00 on 1 January (yday 0) gives -364, read as +1, so (24 + 2 − 23) hours = 10800 s.
  int days = local.tm_yday - utc.tm_yday;
  if (days > 1) days = -1;  // across the turn of a year
  if (days < -1) days = 1;
  return ((std::int64_t{days} * 24 + local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min) * 60;
}

}  // namespace kvn
