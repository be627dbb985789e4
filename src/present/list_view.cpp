/*
 * Layout helpers for the report lists: blanking rows before the first reading, sharing a window's
 * height change among stacked lists, and fitting column widths. ShareShrink reuses ShareGrowth
 * with each list's room as its want and negates the result.
 */
#include "present/list_view.h"

#include <algorithm>

namespace kvn {

std::vector<ListRow> WithoutReadings(std::vector<ListRow> rows) {
  for (ListRow& row : rows) {
    // Column 0 holds the description and stays; every other cell is emptied.
    for (std::size_t column = 1; column < row.cells.size(); ++column) row.cells[column].clear();
    row.image = kNoImage;
  }
  return rows;
}

std::vector<int> ShareGrowth(int extra, const std::vector<int>& wanted) {
  std::vector<int> shares(wanted.size(), 0);
  if (shares.empty() || extra <= 0) return shares;
  int left = extra;
  for (;;) {
    std::vector<std::size_t> hungry;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (shares[i] < wanted[i]) hungry.push_back(i);
    }
    if (hungry.empty() || left == 0) break;
    const int count = static_cast<int>(hungry.size());
    // Equal parts; the first lists take the pixels that do not divide evenly.
    const int part = left / count;
    int extraPixels = left % count;
    for (std::size_t i : hungry) {
      const int offer = part + (extraPixels > 0 ? 1 : 0);
      if (extraPixels > 0) --extraPixels;
      const int taken = std::min(offer, wanted[i] - shares[i]);
      shares[i] += taken;
      left -= taken;
    }
  }
  // Example: extra 10, wanted {2, 3}: both take their want in the first round, none stays hungry,
  // and the 5 left go to the last list: {2, 8}.
  shares.back() += left;
  return shares;
}

std::vector<int> ShareShrink(int lacking, const std::vector<int>& room) {
  std::vector<int> shares(room.size(), 0);
  if (shares.empty() || lacking <= 0) return shares;
  int total = 0;
  for (const int r : room) total += std::max(r, 0);
  // Capping at the summed positive room means the hungry lists can always absorb the whole amount,
  // so ShareGrowth leaves no remainder for the last list.
  shares = ShareGrowth(std::min(lacking, total), room);
  for (int& share : shares) share = -share;
  return shares;
}

std::vector<int> FitColumnWidths(const std::vector<int>& ruleWidths, const std::vector<int>& neededWidths,
                                 int available) {
  std::vector<int> widths(ruleWidths.size());
  int total = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const int needed = i < neededWidths.size() ? neededWidths[i] : 0;
    widths[i] = std::max(ruleWidths[i], needed);
    total += widths[i];
  }
  int excess = total - available;
  // Takes one pixel at a time from the column with the largest margin over its need, the first on
  // ties, and stops when no margin is left, so the total may still exceed available. Example:
  // rules {40, 45}, needs {30, 60}, available 90: {40, 60} loses 10 from the first, giving {30,
  // 60}.
  while (excess > 0) {
    std::size_t widest = widths.size();
    int widestMargin = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const int margin = widths[i] - (i < neededWidths.size() ? neededWidths[i] : 0);
      if (margin > widestMargin) {
        widest = i;
        widestMargin = margin;
      }
    }
    if (widest == widths.size()) break;
    --widths[widest];
    --excess;
  }
  return widths;
}

}  // namespace kvn
