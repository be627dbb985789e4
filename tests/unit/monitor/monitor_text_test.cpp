// The traffic monitor's texts, from hand-made exchange records.
#include "present/monitor_text.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "link/commands.h"
#include "tests/support/under_locale.h"

namespace kvn {
namespace {

// Builds a CMD_ReadStatus record from the given bytes, copying them into the record's fixed arrays
// and setting both lengths.
ExchangeRecord Record(std::initializer_list<std::uint8_t> request,
                      std::initializer_list<std::uint8_t> answer,
                      ExchangeVerdict verdict = ExchangeVerdict::Good, std::uint8_t detail = 0) {
  ExchangeRecord record;
  record.command = CMD_ReadStatus;
  std::copy(request.begin(), request.end(), record.request.begin());
  record.requestLength = static_cast<std::uint16_t>(request.size());
  std::copy(answer.begin(), answer.end(), record.answer.begin());
  record.answerLength = static_cast<std::uint16_t>(answer.size());
  record.verdict = verdict;
  record.detail = detail;
  return record;
}

TEST(MonitorText, CommandNames) {
  EXPECT_EQ(ExchangeCommandText(CMD_ReadSettings), "CMD_ReadSettings");
  // A code with no name is shown as its number.
  EXPECT_EQ(ExchangeCommandText(250), "250");
}

TEST(MonitorText, RequestSummaryDecodesFunctionRegisterAndCount) {
  // Byte 1 is the function, bytes 2 and 3 the register, and bytes 4 and 5 the count, so 0x00 0x1A
  // gives 26. The five-byte request is too short to hold a count and yields an empty summary.
  EXPECT_EQ(RequestSummaryText(Record({0x70, 0x03, 0x00, 0x00, 0x00, 0x1A, 0xDD, 0x4F}, {})),
            "ф.3 рег.0x0000 кол.26");
  EXPECT_EQ(RequestSummaryText(Record({0x70, 0x10, 0x01, 0x2C, 0x00, 0x02, 0x04, 1, 2, 3, 4, 0, 0}, {})),
            "ф.16 рег.0x012C кол.2");
  EXPECT_EQ(RequestSummaryText(Record({0x70, 0x03, 0x01, 0x02, 0x00}, {})), "");
}

TEST(MonitorText, WrongCrcShowsTheExpectedOneBesideIt) {
  // 01 03 00 00 00 0A carries the CRC C5 CD; the last byte came altered.
  const ExchangeRecord bad =
      Record({}, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCE}, ExchangeVerdict::Crc);
  // The CRC bytes arrive low first, so C5 CE is shown as 0xCEC5, beside the expected 0xCDC5 from
  // C5 CD.
  EXPECT_EQ(MonitorVerdictText(bad), "Ошибка CRC: принят 0xCEC5, ожидался 0xCDC5");
  // Too few bytes to hold a CRC: the verdict alone.
  EXPECT_EQ(MonitorVerdictText(Record({}, {0x01, 0x03}, ExchangeVerdict::Crc)), "Ошибка CRC");
}

struct VerdictCase {
  ExchangeVerdict verdict;
  std::uint8_t detail;
  const char* text;
  bool failure;
};

TEST(MonitorText, VerdictTextsAndWhichAreFailures) {
  using V = ExchangeVerdict;
  // Exception texts add a meaning for a known code (2) and give the bare number otherwise (11).
  // Only failures get a row background, so Good and Sent have none.
  for (const VerdictCase& c : {
           VerdictCase{V::Good, 0, "Успешно", false},
           VerdictCase{V::NoAnswer, 0, "Нет ответа", true},
           VerdictCase{V::Short, 0, "Неполный ответ", true},
           VerdictCase{V::WrongAddress, 0x71, "Ответ с чужого адреса 0x71", true},
           VerdictCase{V::Exception, 2, "Исключение 2 (недопустимый адрес данных)", true},
           VerdictCase{V::Exception, 11, "Исключение 11", true},
           VerdictCase{V::UnexpectedEcho, 0, "Эхо запроса", true},
           VerdictCase{V::Garbage, 0, "Посторонние байты", true},
           VerdictCase{V::Sent, 0, "Отправлено", false},
       }) {
    const ExchangeRecord record = Record({}, {}, c.verdict, c.detail);
    EXPECT_EQ(MonitorVerdictText(record), c.text);
    EXPECT_EQ(IsFailure(c.verdict), c.failure) << c.text;
    EXPECT_EQ(ExchangeRowBackground(c.verdict).has_value(), c.failure) << c.text;
  }
}

TEST(MonitorText, TableLinesCarryEveryCellSeparatedByTabs) {
  ExchangeRecord record = Record({0x70, 0x03, 0x00, 0x00, 0x00, 0x1A, 0xDD, 0x4F},
                                 {0x70, 0x83, 0x02, 0xB1, 0x30}, ExchangeVerdict::Exception, 2);
  record.wallMicros = 45296789000;  // 12:34:56.789 on the first day
  // 8260 µs rounds to 8.3 ms in the response time cell.
  record.responseMicros = 8260;
  EXPECT_EQ(ExchangeTableHeader(), "Время\tКоманда\tЗапрос\tРезультат\tОтвет, мс\tПередано\tПринято\n");
  EXPECT_EQ(ExchangeTableLine(record, 0),
            "12:34:56.789\tCMD_ReadStatus\tф.3 рег.0x0000 кол.26\t"
            "Исключение 2 (недопустимый адрес данных)\t8.3\t70 03 00 00 00 1A DD 4F\t70 83 02 B1 30\n");
  // Nothing came: the received cell and the response time stay empty.
  record.answerLength = 0;
  // −1 marks that no response time was measured.
  record.responseMicros = -1;
  record.verdict = ExchangeVerdict::NoAnswer;
  EXPECT_EQ(ExchangeCellText(record, MonitorColumn::Received, 0), "");
  EXPECT_EQ(ExchangeCellText(record, MonitorColumn::ResponseTime, 0), "");
}

TEST(MonitorText, RowCapFromTheUsersText) {
  struct Case {
    const char* text;
    std::optional<std::size_t> cap;
  };
  // Numbers are clamped into kMinRowCap..kMaxRowCap, even one too long for any integer. Spaces
  // around the digits are allowed, but empty, signed or letter-bearing text, or spaces between
  // digits, yield nothing.
  for (const Case& c : {
           Case{"500", 500}, Case{" 20000 ", 20000}, Case{"10000", 10000},
           Case{"5", kMinRowCap}, Case{"0", kMinRowCap},
           Case{"99999999999999999999999", kMaxRowCap},
           Case{"", std::nullopt}, Case{"  ", std::nullopt}, Case{"abc", std::nullopt},
           Case{"12a", std::nullopt}, Case{"-5", std::nullopt}, Case{"1 000", std::nullopt},
       }) {
    EXPECT_EQ(ParseRowCap(c.text), c.cap) << '"' << c.text << '"';
  }
  EXPECT_EQ(RowCapText(kDefaultRowCap), "10000");
}

TEST(MonitorText, StatusLineNamesLostRecordsOnlyWhenThereAreAny) {
  EXPECT_EQ(MonitorStatusText(120, 0), "Строк: 120");
  EXPECT_EQ(MonitorStatusText(0, 3), "Строк: 0, потеряно записей: 3");
}

TEST(MonitorText, StatisticsRowHasACellPerTitle) {
  LinkFigures figures;
  figures.exchanges = 13;
  figures.good = 6;
  figures.byVerdict[std::size_t(ExchangeVerdict::Good)] = 6;
  figures.byVerdict[std::size_t(ExchangeVerdict::NoAnswer)] = 1;
  figures.byVerdict[std::size_t(ExchangeVerdict::Crc)] = 1;
  figures.byVerdict[std::size_t(ExchangeVerdict::UnexpectedEcho)] = 3;
  figures.byVerdict[std::size_t(ExchangeVerdict::Sent)] = 2;
  // 15550 µs rounds to 15.6. The good share 54.5 is 6 good out of the 11 exchanges that were not
  // Sent (13 − 2).
  figures.times = ResponseTimes{1200, 8000, 15550, 120000};

  const std::vector<std::string> row = StatisticsRowTexts("CMD_ReadStatus", figures);
  ASSERT_EQ(row.size(), StatisticsColumnTitles().size());
  EXPECT_EQ(row, (std::vector<std::string>{"CMD_ReadStatus", "13", "6", "1", "0", "1", "0", "0", "3", "0",
                                           "2", "1.2", "8.0", "15.6", "120.0", "54.5"}));

  // No response time yet, and only commands that expect no answer: those cells stay empty.
  LinkFigures sentOnly;
  sentOnly.exchanges = 2;
  sentOnly.byVerdict[std::size_t(ExchangeVerdict::Sent)] = 2;
  // With no times and only Sent exchanges, the five cells from index 11 on, the four times and the
  // share, stay empty.
  const std::vector<std::string> empty = StatisticsRowTexts(kStatisticsTotalText, sentOnly);
  EXPECT_EQ(empty[0], "Всего");
  EXPECT_EQ(std::vector<std::string>(empty.begin() + 11, empty.end()),
            std::vector<std::string>(5, ""));
  EXPECT_EQ(GoodShareText(LinkFigures{}), "");
}

using MonitorTextUnderLocale = test::UnderLocale;

TEST_P(MonitorTextUnderLocale, MillisecondsAndSharesShowTheDecimalPoint) {
  EXPECT_EQ(MonitorResponseTimeText(12345), "12.3");
  // 999950 µs is 999.95 ms, which rounds up to 1000.0.
  EXPECT_EQ(MonitorResponseTimeText(999950), "1000.0");
  EXPECT_EQ(MonitorResponseTimeText(0), "0.0");
  EXPECT_EQ(MonitorResponseTimeText(-1), "");
  LinkFigures figures;
  figures.exchanges = 3;
  figures.good = 2;
  // 2 good of 3 gives 66.7.
  EXPECT_EQ(GoodShareText(figures), "66.7");
}

// Runs the test under each desktop locale, so a locale whose decimal mark is a comma would fail
// here.
INSTANTIATE_TEST_SUITE_P(Locales, MonitorTextUnderLocale, testing::ValuesIn(test::kDesktopLocales),
                         test::LocaleTestName);

TEST(TextFilePath, AddsTxtOnlyToANameWithoutAnExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"обмен", "обмен.txt"},
      {"/home/user/обмен", "/home/user/обмен.txt"},
      {"/home/v1.2/обмен", "/home/v1.2/обмен.txt"},  // a dot in a folder's name is no extension
      {"C:\\v1.2\\обмен", "C:\\v1.2\\обмен.txt"},
      {"/tmp/.обмен", "/tmp/.обмен.txt"},
      {"обмен.txt", "обмен.txt"},
      {"/tmp/обмен.log", "/tmp/обмен.log"},
  };
  for (const auto& [chosen, saved] : cases) EXPECT_EQ(TextFilePath(chosen), saved) << chosen;
}

}  // namespace
}  // namespace kvn
