/*
 * Checks the regulation page's typed fields. It covers the table of edits, with each field's byte
 * offset in the block, in commit order. It checks that a commit either stores the limited value
 * and returns its text, or refuses and leaves the whole block untouched. It also checks that a
 * commit writes only its own field and that frequencies keep single precision.
 */
#include "present/regulation_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kvn {
namespace {

// Looks up an edit by name; an unknown name records a test failure but still returns the first
// edit, so the calling test goes on without a dangling reference.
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
  // Offsets step by 2 from 26 up to startFrequency at 44, then by 4, so startFrequency, stored as
  // a float, takes four bytes.
  const std::size_t offsets[] = {26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 48};
  ASSERT_EQ(RegulationEdits().size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_STREQ(RegulationEdits()[i].name, names[i]);
    EXPECT_EQ(RegulationEdits()[i].offset, offsets[i]) << names[i];
  }
}

TEST(RegulationFields, CommitStoresTheLimitedValueOrRefusesTheText) {
  struct Case {
    const char* edit;
    const char* typed;
    bool accepted;
    const char* shown;  // the field's text, or the range of a refusal
  };
  // Whole-number fields refuse negatives, signs, spaces, letters and decimals. Yet restartDelay
  // clamps 65536 to 65535 where km1CheckMin refuses 70000. Frequencies accept a comma as the
  // decimal sign and show one decimal, so 49,96 shows as 50.0. Exponent notation and numbers too
  // long to hold are refused.
  for (const Case& c : {
           Case{"km1CheckMin", "65535", true, "65535"},
           Case{"km1CheckMin", "70000", false, "от 0 до 65535"},
           Case{"km2CheckMax", "-1", false, "от 0 до 65535"},
           Case{"km3CheckMax", " 12abc", false, "от 0 до 65535"},
           Case{"km1CheckMax", "abc", false, "от 0 до 65535"},
           Case{"restartDelay", "65536", true, "65535"},
           Case{"restartDelay", "-3", false, "от 0 до 65535"},
           Case{"stopTime", "17.9", false, "от 0 до 65535"},
           Case{"startFrequency", "-2.5", false, "от 0.0"},
           Case{"startFrequency", "12.34", true, "12.3"},
           Case{"stopFrequency", "49,96", true, "50.0"},
           Case{"stopFrequency", "abc", false, "от 0.0"},
           Case{"stopFrequency", "1e3", false, "от 0.0"},
           Case{"stopFrequency", "1000000000000000000000000000000000000000", false, "от 0.0"},
       }) {
    RegulationBlock block{};
    // Filling every byte with 0x5A makes any stray write, padding included, show up in the memcmp
    // below.
    std::memset(&block, 0x5A, sizeof block);
    const RegulationBlock before = block;
    const FieldOutcome outcome = CommitRegulationEdit(block, Edit(c.edit), c.typed);
    EXPECT_EQ(outcome.accepted, c.accepted) << c.edit << " <- " << c.typed;
    EXPECT_EQ(outcome.text, c.shown) << c.edit << " <- " << c.typed;
    if (c.accepted) {
      EXPECT_EQ(RegulationEditText(block, Edit(c.edit)), c.shown) << c.edit << " <- " << c.typed;
    } else {
      EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0) << c.edit << " <- " << c.typed;
    }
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

TEST(RegulationFields, FrequencyKeepsSinglePrecision) {
  RegulationBlock block{};
  CommitRegulationEdit(block, Edit("startFrequency"), "12.34");
  EXPECT_EQ(block.startFrequency, 12.34f);
  // A typed negative zero is stored and shown as 0.0, not -0.0.
  CommitRegulationEdit(block, Edit("startFrequency"), "-0");
  EXPECT_EQ(RegulationEditText(block, Edit("startFrequency")), "0.0");
}

}  // namespace
}  // namespace kvn
