#include "present/poll_line.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(LinkErrors, PollLine,
                         testing::Values(Case{111, 0, "CMD_ErrorSIO", false, true, kNone},
                                         Case{111, 1, "CMD_ErrorSIO", false, true, kNone},
                                         Case{111, 104, "CMD_ErrorSIO", false, true, kNone}));

INSTANTIATE_TEST_SUITE_P(Ignored, PollLine,
                         testing::Values(Case{112, 1, nullptr, false, false, kNone},
                                         Case{114, 0, nullptr, false, false, kNone},
                                         Case{125, 1, nullptr, false, false, kNone},
                                         Case{134, 1, nullptr, false, false, kNone},
                                         Case{100, 0, nullptr, false, false, kNone},
                                         Case{137, 1, nullptr, false, false, kNone},
                                         Case{101, 2, nullptr, false, false, kNone}));

TEST(CommandLabel, RedOnlyAfterAFailedExchange) {
  EXPECT_EQ(CommandLabelColours(111), (LabelColours{kWhite, kRed}));
  EXPECT_EQ(CommandLabelColours(101), (LabelColours{kBlack, kGreen}));
  EXPECT_EQ(CommandLabelColours(0), (LabelColours{kBlack, kGreen}));
}

}  // namespace
}  // namespace kvn
