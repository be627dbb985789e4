/*
 * Checks how journal records are filtered and written out. JournalRecordShown applies a
 * JournalFilter (serial, address, local from and to dates). JournalRows lists the kept records
 * newest first as six cells. JournalCliLine writes one line with ISO time and offset. The input
 * helpers check the dates and addresses typed into a filter.
 */
#include "present/journal_text.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

// 2026-12-17T23:30:00Z: already the 18th in Moscow.
constexpr std::int64_t kLateEvening = 1797550200000000;
// One day in microseconds, which places the second record a day later.
constexpr std::int64_t kDay = 86400LL * 1000000;

// Every record gets a +3 h offset and the same program, port and outcome; only time, address and
// serial vary.
JournalRecord Record(std::int64_t wallMicros, int address, const std::string& serial) {
  JournalRecord record;
  record.wallMicros = wallMicros;
  record.utcOffsetSeconds = 3 * 3600;
  record.program = "kvnctl";
  record.version = "1.3";
  record.port = "COM1";
  record.address = address;
  record.serialNumber = serial;
  record.action = JournalAction::WriteSettings;
  record.outcome = JournalOutcome::Confirmed;
  return record;
}

// A partial serial keeps the record, a different full one does not. Dates are compared on the
// local day from the record's own offset, with both bounds inclusive.
TEST(JournalFilter, KeepsTheRecordsOfOneControllerAndOfLocalDates) {
  const JournalRecord record = Record(kLateEvening, 0x70, "15.07.001");
  struct Case {
    JournalFilter filter;
    bool shown;
  };
  const Case cases[] = {
      {{}, true},
      {{"15.07", std::nullopt, "", ""}, true},
      {{"15.07.002", std::nullopt, "", ""}, false},
      {{"", 0x70, "", ""}, true},
      {{"", 0x71, "", ""}, false},
      // The local date counts: 18 December in the zone the record was made in.
      {{"", std::nullopt, "2026-12-18", ""}, true},
      {{"", std::nullopt, "2026-12-19", ""}, false},
      {{"", std::nullopt, "", "2026-12-18"}, true},
      {{"", std::nullopt, "", "2026-12-17"}, false},
      {{"15.07", 0x70, "2026-12-01", "2026-12-31"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JournalRecordShown(record, c.filter), c.shown)
        << c.filter.serialNumber << " " << c.filter.address.value_or(-1) << " " << c.filter.fromDate << " "
        << c.filter.toDate;
  }
  // A record whose serial number was never read is not kept by a serial filter.
  EXPECT_FALSE(JournalRecordShown(Record(kLateEvening, 0x70, ""), {"15", std::nullopt, "", ""}));
}

// The later record comes first. A missing serial leaves just the address; the subject follows the
// action; a failure carries its reason; the device goes in parentheses after the port.
TEST(JournalRows, NewestFirstWithTheRecordsTexts) {
  JournalRecord first = Record(kLateEvening, 0x70, "15.07.001");
  first.fields = {{"settings.lossTime", "Выходы/Адрес", "Состояние выходов", "Время отсутствия связи", "10 сек", "20 сек"},
                  {"deviceAddress", "Выходы/Адрес", "", "Текущий адрес", "", "0x21"}};
  JournalRecord second = Record(kLateEvening + kDay, 0x21, "");
  second.action = JournalAction::FlashLoad;
  second.subject = "fw.hex";
  second.outcome = JournalOutcome::Failed;
  second.reason = "Нет ответа";
  second.device = "/dev/ttyUSB0";

  const auto rows = JournalRows({first, second}, {});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"2026-12-19 02:30:00", "0x21", "Загрузка программы: fw.hex", "",
                                               "Не выполнено: Нет ответа", "kvnctl 1.3, COM1 (/dev/ttyUSB0)"}));
  EXPECT_EQ(rows[1][1], "0x70, SN 15.07.001");
  // Empty path parts are skipped, and an empty old value shows as "?".
  EXPECT_EQ(rows[1][3],
            "Выходы/Адрес / Состояние выходов / Время отсутствия связи: 10 сек → 20 сек; Выходы/Адрес / Текущий адрес: ? → 0x21");
  // The filter is applied inside JournalRows.
  EXPECT_EQ(JournalRows({first, second}, {"", 0x70, "", ""}).size(), 1u);
}

// After the offset time come the program, port, address, serial, action key with subject, outcome
// key and field changes.
TEST(JournalCliLine, OneLineWithKeysAndFields) {
  JournalRecord record = Record(kLateEvening, 0x70, "15.07.001");
  record.subject = "a.sav";
  record.action = JournalAction::Restore;
  record.fields = {{"settings.lossTime", "Выходы/Адрес", "", "Время отсутствия связи", "10 сек", "20 сек"}};
  EXPECT_EQ(JournalCliLine(record),
            "2026-12-18T02:30:00.000+03:00 kvnctl COM1 0x70 SN 15.07.001 restore (a.sav) confirmed: "
            "Выходы/Адрес / Время отсутствия связи: 10 сек → 20 сек");
}

// A date must be exactly YYYY-MM-DD and a real calendar day, and a leap day counts only in a leap
// year.
TEST(JournalInput, DatesAndAddressesAsTyped) {
  for (const char* date : {"2026-12-17", "2024-02-29"}) EXPECT_TRUE(IsJournalDate(date)) << date;
  for (const char* date : {"2026-02-29", "2026-13-01", "2026-1-01", "17.12.2026", "", "2026-12-17x"}) {
    EXPECT_FALSE(IsJournalDate(date)) << date;
  }
  // Addresses are read as hex with or without 0x, and spaces are trimmed; 0 and "100" (0x100) are
  // refused.
  EXPECT_EQ(JournalAddressFilter("70"), 0x70);
  EXPECT_EQ(JournalAddressFilter(" 0x2f "), 0x2F);
  for (const char* text : {"", "0", "100", "zz", "0x"}) EXPECT_FALSE(JournalAddressFilter(text).has_value()) << text;
  // The count of lines without a record is added only when it is not zero.
  EXPECT_EQ(JournalCountText(3, 12, 0), "Записей: 3 из 12");
  EXPECT_EQ(JournalCountText(0, 0, 2), "Записей: 0 из 0; строк без записи: 2");
}

}  // namespace
}  // namespace kvn
