#include "present/list_view.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

TEST(ShareShrink, EqualPartsDownToEachListsSmallestHeight) {
  const struct {
    int lacking;
    std::vector<int> room;
    std::vector<int> shares;
  } cases[] = {
      {0, {50, 50, 50}, {0, 0, 0}},
      {-10, {50, 50, 50}, {0, 0, 0}},
      {90, {50, 50, 50}, {-30, -30, -30}},
      {91, {50, 50, 50}, {-31, -30, -30}},
      {90, {10, 100, 100}, {-10, -40, -40}},  // a list at its smallest leaves its part to the others
      {200, {10, 20, 30}, {-10, -20, -30}},   // no list goes below its smallest height
  };
  for (const auto& c : cases) EXPECT_EQ(ShareShrink(c.lacking, c.room), c.shares) << c.lacking;
}

TEST(ShareGrowth, EqualPartsUpToWhatEachListWantsAndTheRestToTheLast) {
  const struct {
    int extra;
    std::vector<int> wanted;
    std::vector<int> shares;
  } cases[] = {
      {0, {100, 100, 100}, {0, 0, 0}},
      {-30, {100, 100, 100}, {0, 0, 0}},  // the window never gets smaller than its initial size
      {90, {100, 100, 100}, {30, 30, 30}},
      {91, {100, 100, 100}, {31, 30, 30}},
      {90, {1000, 10, 1000}, {40, 10, 40}},  // a list that shows all its rows leaves its part to the others
      {300, {20, 30, 40}, {20, 30, 250}},    // nobody wants the rest: the last list takes it
      {2, {0, 100, 100}, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShareGrowth(c.extra, c.wanted), c.shares) << c.extra;
  }
}

TEST(FitColumnWidths, TextsShowWholeAndTheRoomComesFromColumnsWithAMargin) {
  const struct {
    std::vector<int> rule;
    std::vector<int> needed;
    int available;
    std::vector<int> widths;
  } cases[] = {
      {{110, 50, 50}, {90, 30, 30}, 210, {110, 50, 50}},   // everything fits: the rule holds
      {{110, 50, 50}, {130, 30, 40}, 210, {130, 35, 45}},  // the widest margin gives first
      {{110, 50, 50}, {130, 45, 48}, 210, {130, 45, 48}},  // not enough margin: texts still whole
      {{110, 50, 50}, {130, 30, 30}, 400, {130, 50, 50}},  // a wide list has room for all
      {{300, 75}, {100, 20}, 350, {275, 75}},              // a rule that overflows by itself fits too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitColumnWidths(c.rule, c.needed, c.available), c.widths);
  }
}

}  // namespace
}  // namespace kvn
