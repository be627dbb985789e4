#include "present/poll_line.h"

#include <gtest/gtest.h>

#include <utility>

namespace kvn {
namespace {

struct Case {
  int code, flag;
  const char* label;
  bool countReply, countLinkError;
  ResultWork work;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.code << "/" << c.flag; }

class PollLine : public testing::TestWithParam<Case> {};

TEST_P(PollLine, Reaction) {
  const Case& c = GetParam();
  const ResultReaction r = ReactToResult(c.code, c.flag);
  if (c.label == nullptr) {
    EXPECT_EQ(r.label, nullptr);
  } else {
    EXPECT_STREQ(r.label, c.label);
  }
  EXPECT_EQ(r.countReply, c.countReply);
  EXPECT_EQ(r.countLinkError, c.countLinkError);
  EXPECT_EQ(r.work, c.work);
}

constexpr auto kNone = ResultWork::None;

INSTANTIATE_TEST_SUITE_P(Notices, PollLine,
                         testing::Values(Case{101, 0, "CMD_ReadStatus", false, false, kNone},
                                         Case{104, 0, "CMD_ReadSettings", false, false, kNone},
                                         Case{136, 0, "CMD_VFD_Power", false, false, kNone}));

INSTANTIATE_TEST_SUITE_P(
    Successes, PollLine,
    testing::Values(Case{101, 1, nullptr, true, false, ResultWork::Status},
                    Case{103, 1, nullptr, true, false, ResultWork::Calibration},
                    Case{104, 1, nullptr, true, false, ResultWork::Settings},
                    Case{105, 1, nullptr, true, false, ResultWork::Version},
                    Case{127, 1, nullptr, true, false, ResultWork::Regulation},
                    Case{126, 1, nullptr, true, false, ResultWork::WriteAddress},
                    Case{102, 1, nullptr, true, false, kNone},
                    Case{108, 1, nullptr, true, false, kNone},
                    Case{133, 1, nullptr, true, false, kNone}));

INSTANTIATE_TEST_SUITE_P(NeverCounted, PollLine,
                         testing::Values(Case{106, 0, "CMD_ReadName", false, false, kNone},
                                         Case{106, 1, "CMD_ReadName", false, false, kNone},
                                         Case{107, 1, "CMD_Reboot", false, false, kNone},
                                         Case{131, 1, "CMD_EraseCRC", false, false, kNone}));

// The label names the command that failed; a flag that names none leaves "CMD_ErrorSIO".
INSTANTIATE_TEST_SUITE_P(LinkErrors, PollLine,
                         testing::Values(Case{111, 0, "CMD_ErrorSIO", false, true, kNone},
                                         Case{111, 1, "CMD_ErrorSIO", false, true, kNone},
                                         Case{111, 101, "CMD_ReadStatus", false, true, kNone},
                                         Case{111, 104, "CMD_ReadSettings", false, true, kNone}));

INSTANTIATE_TEST_SUITE_P(Ignored, PollLine,
                         testing::Values(Case{112, 1, nullptr, false, false, kNone},
                                         Case{114, 0, nullptr, false, false, kNone},
                                         Case{125, 1, nullptr, false, false, kNone},
                                         Case{134, 1, nullptr, false, false, kNone},
                                         Case{100, 0, nullptr, false, false, kNone},
                                         Case{137, 1, nullptr, false, false, kNone},
                                         Case{101, 2, nullptr, false, false, kNone}));

// Only a failed status read makes the live views stale; a good one makes them current again.
TEST(PollLineReadings, LostOnlyWithAFailedStatusRead) {
  EXPECT_TRUE(ReactToResult(111, 101).readingsLost);
  for (const auto& [code, flag] : {std::pair{111, 104}, {111, 103}, {111, 0}, {101, 0}, {101, 1}, {104, 1}}) {
    EXPECT_FALSE(ReactToResult(code, flag).readingsLost) << code << "/" << flag;
  }
}

TEST(PollLineFailure, TheMonitorsWordsWithTheAddressAskedAndThePort) {
  struct Row {
    AnswerFault fault;
    std::uint8_t detail;
    const char* text;
  };
  const Row rows[] = {
      {AnswerFault::NoAnswer, 0, "Нет ответа (запрос к 0x70, COM1)"},
      {AnswerFault::BadCrc, 0, "Ошибка CRC (запрос к 0x70, COM1)"},
      {AnswerFault::OtherAddress, 0x71, "Ответ с чужого адреса 0x71 (запрос к 0x70, COM1)"},
      {AnswerFault::Exception, 4, "Исключение 4 (отказ устройства) (запрос к 0x70, COM1)"},
      {AnswerFault::Short, 0, "Неполный ответ (запрос к 0x70, COM1)"},
      {AnswerFault::Echo, 0, "Эхо запроса (запрос к 0x70, COM1)"},
  };
  for (const Row& row : rows) EXPECT_EQ(PollFailureText(row.fault, row.detail, 0x70, 1), row.text);
  EXPECT_EQ(PollFailureText(AnswerFault::NoAnswer, 0, 0x0A, 10), "Нет ответа (запрос к 0x0A, COM10)");
}

TEST(PollLineCounters, TheErrorCounterIsRedOnlyOnceAnExchangeFailed) {
  EXPECT_EQ(LinkErrorCounterColours(0), std::nullopt);
  EXPECT_EQ(LinkErrorCounterColours(1), (LabelColours{kWhite, kRed}));
  EXPECT_EQ(PollFailureColours(false), std::nullopt);
  EXPECT_EQ(PollFailureColours(true), (LabelColours{kWhite, kRed}));
}

TEST(CommandLabel, RedOnlyAfterAFailedExchange) {
  EXPECT_EQ(CommandLabelColours(111), (LabelColours{kWhite, kRed}));
  EXPECT_EQ(CommandLabelColours(101), (LabelColours{kBlack, kGreen}));
  EXPECT_EQ(CommandLabelColours(0), (LabelColours{kBlack, kGreen}));
}

}  // namespace
}  // namespace kvn
