/*
 * Tests the journal. JournalLine turns a JournalRecord into one JSON line ending in a newline, and
 * ParseJournalLine reads such a line back or refuses it. AppendJournalRecord and ReadJournal write
 * and read the file of those lines. Further tests cover the time texts, the general JSON reader,
 * where the journal path comes from, and appends by two writers at once. AppendJournalRecord
 * returns an error code that is false on success.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/journal_file.h"
#include "app/journal_record.h"
#include "app/json_value.h"
#include "tests/unit/files/file_fixtures.h"

namespace kvn {
namespace {

// 2026-12-17T09:50:15.123Z
constexpr std::int64_t kWall = 1797501015123000;

// Every part filled, with text that needs escaping: backslashes and quotes in subject, a tab and
// newline in a field value, and an empty old value.
JournalRecord FullRecord() {
  JournalRecord record;
  record.wallMicros = kWall;
  record.utcOffsetSeconds = 3 * 3600;
  record.program = "kvnctl";
  record.version = "1.3";
  record.port = "COM1";
  record.device = "/dev/ttyUSB0";
  record.address = 0x70;
  record.firmware = "1.03";
  record.serialNumber = "15.07.001";
  record.action = JournalAction::Restore;
  record.subject = "C:\\Данные\\насос \"1\".sav";
  record.fields = {{"settings.lossTime", "Выходы/Адрес", "Контроль выходов", "Время отсутствия связи", "10 сек", "20 сек"},
                   {"regulation.controlMode", "Регулирование", "", "Режим управления", "", "Ручной\tрежим\n"}};
  record.outcome = JournalOutcome::Failed;
  record.reason = "Запись параметров управления: Нет ответа";
  return record;
}

TEST(JournalLine, HoldsEveryPartOfTheRecordOnOneLine) {
  const std::string line = JournalLine(FullRecord());
  // The expected line shows the rules: address 0x70 as the number 112, 3*3600 seconds as +03:00,
  // an empty old value as null while an empty group stays "", and tab and newline escaped.
  EXPECT_EQ(line,
            "{\"time_utc\":\"2026-12-17T09:50:15.123Z\",\"time_local\":\"2026-12-17T12:50:15.123+03:00\","
            "\"program\":\"kvnctl\",\"version\":\"1.3\",\"port\":\"COM1\",\"device\":\"/dev/ttyUSB0\",\"address\":112,"
            "\"firmware\":\"1.03\",\"serial_number\":\"15.07.001\",\"action\":\"restore\","
            "\"subject\":\"C:\\\\Данные\\\\насос \\\"1\\\".sav\",\"fields\":["
            "{\"key\":\"settings.lossTime\",\"page\":\"Выходы/Адрес\",\"group\":\"Контроль выходов\","
            "\"label\":\"Время отсутствия связи\",\"old\":\"10 сек\",\"new\":\"20 сек\"},"
            "{\"key\":\"regulation.controlMode\",\"page\":\"Регулирование\",\"group\":\"\",\"label\":\"Режим управления\","
            "\"old\":null,\"new\":\"Ручной\\tрежим\\n\"}],"
            "\"outcome\":\"failed\",\"reason\":\"Запись параметров управления: Нет ответа\"}\n");
}

TEST(JournalLine, ReadsBackAsTheSameRecord) {
  JournalRecord bare;
  bare.wallMicros = 0;
  // -19800 seconds, an offset with half an hour, written as -05:30.
  bare.utcOffsetSeconds = -(5 * 3600 + 30 * 60);
  bare.program = "kvn5412ds";
  bare.action = JournalAction::Reboot;
  bare.outcome = JournalOutcome::Sent;
  // Control bytes must be escaped on write and restored on read for the subject check below to
  // pass.
  bare.subject = std::string("\x01\x1f", 2);
  for (const JournalRecord& record : {FullRecord(), bare}) {
    const auto parsed = ParseJournalLine(JournalLine(record));
    ASSERT_TRUE(parsed.has_value());
    // Writing the parsed record again must give the same line, which compares every written field
    // at once.
    EXPECT_EQ(JournalLine(*parsed), JournalLine(record));
    EXPECT_EQ(parsed->wallMicros, record.wallMicros);
    EXPECT_EQ(parsed->utcOffsetSeconds, record.utcOffsetSeconds);
    EXPECT_EQ(parsed->subject, record.subject);
    ASSERT_EQ(parsed->fields.size(), record.fields.size());
  }
}

TEST(JournalTime, UtcAndLocalTexts) {
  struct Case {
    std::int64_t micros;
    std::int64_t offset;
    const char* utc;
    const char* local;
  };
  // The last two cases move the local text across a day and year boundary: -05:30 takes
  // 23:59:59.999 back to 18:29:59.999, and +14:00 takes 01:00 to 15:00.
  const Case cases[] = {
      {0, 0, "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00.000+00:00"},
      {kWall, 3 * 3600, "2026-12-17T09:50:15.123Z", "2026-12-17T12:50:15.123+03:00"},
      // The local date is the day before, across the turn of a year.
      {1798761599999000, -(5 * 3600 + 30 * 60), "2026-12-31T23:59:59.999Z", "2026-12-31T18:29:59.999-05:30"},
      {1798765200000000, 14 * 3600, "2027-01-01T01:00:00.000Z", "2027-01-01T15:00:00.000+14:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UtcTimeText(c.micros), c.utc);
    EXPECT_EQ(LocalTimeText(c.micros, c.offset), c.local);
  }
}

TEST(JournalLine, LinesThatHoldNoRecordAreRefused) {
  const std::string good = JournalLine(FullRecord());
  // Each from text must occur in good, or find gives npos and replace throws out_of_range.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string line = good;
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  // Refused: a torn half line, empty and non-JSON text, an array, text after the object, unknown
  // action and outcome words, a string or fractional address, an offset without colon, a UTC time
  // without Z, month 13, a cut escape and a lone high surrogate.
  const std::string lines[] = {
      good.substr(0, good.size() / 2),  // torn by a writer that died
      "",
      "not json",
      "[1,2]",
      good.substr(0, good.size() - 1) + "x",
      replaced("\"restore\"", "\"format_disk\""),
      replaced("\"failed\"", "\"maybe\""),
      replaced("\"address\":112", "\"address\":\"0x70\""),
      replaced("\"address\":112", "\"address\":112.5"),
      replaced("+03:00", "+0300"),
      replaced("09:50:15.123Z", "09:50:15.123"),
      replaced("2026-12-17T09", "2026-13-17T09"),
      replaced("\"version\"", "\"version\\u00\""),
      replaced("\"version\"", "\"version\\ud800\""),
  };
  for (const std::string& line : lines) EXPECT_FALSE(ParseJournalLine(line).has_value()) << line;
}

TEST(JsonValue, ReadsEscapesAndNestingAndRefusesDeepNesting) {
  // The escapes decode to UTF-8, a surrogate pair to one character and \/ to a slash; Dump writes
  // the value back without spaces.
  const auto json = ParseJson(R"( { "a" : [ true , false , null , -12 ] , "b" : "\u0416\ud83d\ude00\/" } )");
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Dump(), "{\"a\":[true,false,null,-12],\"b\":\"Ж😀/\"}");
  // A hundred nested arrays are refused as too deep, as are a trailing comma and a raw newline in
  // a string.
  EXPECT_FALSE(ParseJson(std::string(100, '[') + std::string(100, ']')).has_value());
  EXPECT_FALSE(ParseJson("{\"a\":1,}").has_value());
  EXPECT_FALSE(ParseJson("\"raw\ncontrol\"").has_value());
}

TEST(JournalPath, FollowsTheStateFolderRule) {
  // An absolute state folder is used as given; an empty or relative one falls back to .local/state
  // under home, and with neither there is no path.
  EXPECT_EQ(JournalPathFrom("/var/st", "/home/u"), "/var/st/kvn5412ds/journal.jsonl");
  EXPECT_EQ(JournalPathFrom("", "/home/u"), "/home/u/.local/state/kvn5412ds/journal.jsonl");
  EXPECT_EQ(JournalPathFrom("relative/st", "/home/u"), "/home/u/.local/state/kvn5412ds/journal.jsonl");
  EXPECT_EQ(JournalPathFrom("", ""), "");
  EXPECT_EQ(WindowsJournalPathFrom("C:\\Users\\u\\AppData\\Local"), "C:\\Users\\u\\AppData\\Local\\kvn5412ds\\journal.jsonl");
  EXPECT_EQ(WindowsJournalPathFrom(""), "");
}

TEST(JournalFile, AppendsRecordsAndReadsThemBackSkippingTornLines) {
  test::TempDir dir;
  const std::string path = dir / "state/kvn5412ds/journal.jsonl";
  // A journal that does not exist yet reads as empty and without error.
  EXPECT_TRUE(ReadJournal(path).records.empty());
  EXPECT_FALSE(ReadJournal(path).error);

  JournalRecord first = FullRecord();
  ASSERT_FALSE(AppendJournalRecord(path, first));  // makes the folders
  {
    std::ofstream torn(path, std::ios::app | std::ios::binary);
    torn << "{\"time_utc\":\"2026-";  // a writer that died mid-record, without its line end
    // The torn text gets its own line end so the next record starts a fresh line; ReadJournal
    // counts it as one unreadable line instead of failing.
    torn << "\n";
  }
  JournalRecord second = FullRecord();
  second.action = JournalAction::ResetAlarms;
  ASSERT_FALSE(AppendJournalRecord(path, second));

  const JournalContents contents = ReadJournal(path);
  EXPECT_FALSE(contents.error);
  EXPECT_EQ(contents.unreadableLines, 1);
  ASSERT_EQ(contents.records.size(), 2u);
  EXPECT_EQ(contents.records[0].action, JournalAction::Restore);
  EXPECT_EQ(contents.records[1].action, JournalAction::ResetAlarms);
}

// Two writers, each with its own descriptor per record as two programs have, append long records at
// once: every line is whole, and none is lost.
TEST(JournalFile, TwoWritersAtOnceLeaveWholeLines) {
  test::TempDir dir;
  const std::string path = dir / "journal.jsonl";
  constexpr int kPerWriter = 400;
  const auto writer = [&path](const std::string& program) {
    JournalRecord record = FullRecord();
    record.program = program;
    record.subject = std::string(6000, 'x');  // beyond what a pipe would write in one piece
    for (int i = 0; i < kPerWriter; ++i) {
      // address carries the sequence number, so order within one writer can be checked.
      record.address = i;
      EXPECT_FALSE(AppendJournalRecord(path, record));
    }
  };
  std::thread a(writer, "a");
  std::thread b(writer, "b");
  a.join();
  b.join();
  const JournalContents contents = ReadJournal(path);
  EXPECT_EQ(contents.unreadableLines, 0);
  std::map<std::string, int> next;
  for (const JournalRecord& record : contents.records) {
    // next counts per program: each writer's addresses must run 0, 1, 2 and on with none skipped
    // or repeated, and the totals below prove none was lost.
    EXPECT_EQ(record.address, next[record.program]++) << "records of one writer in its order";
  }
  EXPECT_EQ(next["a"], kPerWriter);
  EXPECT_EQ(next["b"], kPerWriter);
}

// Places the journal cannot be written to, also for root: the reason comes back.
TEST(JournalFile, APlaceThatCannotBeWrittenGivesTheReason) {
  test::TempDir dir;
  // The path exists but is a folder, so there is no file to append to.
  std::filesystem::create_directories(dir.path() / "kvn5412ds" / "journal.jsonl");
  std::ofstream(dir / "plain-file") << "x";
  EXPECT_TRUE(AppendJournalRecord(dir / "kvn5412ds/journal.jsonl", FullRecord()));
  // One folder on the way is a plain file, so the folders cannot be made.
  EXPECT_TRUE(AppendJournalRecord(dir / "plain-file/kvn5412ds/journal.jsonl", FullRecord()));
  EXPECT_EQ(AppendJournalRecord("", FullRecord()), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace kvn
