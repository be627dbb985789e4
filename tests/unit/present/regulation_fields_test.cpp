#include "present/regulation_fields.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

namespace kvn {
namespace {

const RegulationEdit& Edit(const char* name) {
  for (const RegulationEdit& edit : RegulationEdits()) {
    if (std::string(edit.name) == name) return edit;
  }
  ADD_FAILURE() << "no edit " << name;
  return RegulationEdits()[0];
}

TEST(RegulationFields, EditsCoverTheBlockFieldsInCommitOrder) {
  const char* names[] = {"km1CheckMin", "km1CheckMax",    "km2CheckMin",  "km2CheckMax",
                         "km3CheckMin", "km3CheckMax",    "restartDelay", "startTime",
                         "stopTime",    "startFrequency", "stopFrequency"};
  const std::size_t offsets[] = {26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 48};
  ASSERT_EQ(RegulationEdits().size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_STREQ(RegulationEdits()[i].name, names[i]);
    EXPECT_EQ(RegulationEdits()[i].offset, offsets[i]) << names[i];
  }
}

TEST(RegulationFields, CommitStoresTheLimitedValueAndShowsItBack) {
  struct Case {
    const char* edit;
    const char* typed;
    const char* shown;
  };
  for (const Case& c : {
           Case{"km1CheckMin", "65536", "0"},
           Case{"km1CheckMin", "70000", "4464"},
           Case{"km2CheckMax", "-1", "65535"},
           Case{"km3CheckMax", " 12abc", "12"},
           Case{"km1CheckMax", "abc", "0"},
           Case{"restartDelay", "65536", "65535"},
           Case{"restartDelay", "-3", "0"},
           Case{"startTime", "99999999999999999999", "65535"},
           Case{"stopTime", "17.9", "17"},
           Case{"startFrequency", "-2.5", "0.0"},
           Case{"startFrequency", "12.34", "12.3"},
           Case{"stopFrequency", "49,96", "50.0"},
           Case{"stopFrequency", "abc", "0.0"},
       }) {
    RegulationBlock block{};
    std::memset(&block, 0x5A, sizeof block);
    EXPECT_EQ(CommitRegulationEdit(block, Edit(c.edit), c.typed), c.shown)
        << c.edit << " <- " << c.typed;
    EXPECT_EQ(RegulationEditText(block, Edit(c.edit)), c.shown) << c.edit << " <- " << c.typed;
  }
}

TEST(RegulationFields, CommitWritesOnlyItsOwnField) {
  RegulationBlock block{};
  std::memset(&block, 0x5A, sizeof block);
  RegulationBlock before = block;
  CommitRegulationEdit(block, Edit("km2CheckMin"), "258");
  EXPECT_EQ(block.km2CheckMin, 258);
  before.km2CheckMin = 258;
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
}

TEST(RegulationFields, FrequencyKeepsSinglePrecisionAndStaysFinite) {
  RegulationBlock block{};
  CommitRegulationEdit(block, Edit("startFrequency"), "12.34");
  EXPECT_EQ(block.startFrequency, 12.34f);
  EXPECT_EQ(NonNegativeFrequency("1e39"), FLT_MAX);
  EXPECT_EQ(NonNegativeFrequency("-1e39"), 0.0f);
  EXPECT_EQ(NonNegativeFrequency("1e-50"), 0.0f);
}

TEST(RegulationFields, WordConversions) {
  EXPECT_EQ(WrappedWord("65536"), 0);
  EXPECT_EQ(WrappedWord("-65537"), 65535);
  EXPECT_EQ(WrappedWord("+131073"), 1);
  EXPECT_EQ(ClampedWord("65535"), 65535);
  EXPECT_EQ(ClampedWord("-99999999999999999999"), 0);
}

}  // namespace
}  // namespace kvn
