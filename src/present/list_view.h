// The shape of a report-style list as the window builds it: columns, rows of cell texts and the
// index of each row's small image. The window only moves these into its widgets.
#pragma once

#include <string>
#include <vector>

namespace kvn {

// Images of the 16x16 strip the main window's lists share.
enum ListImage : int { kNoImage = 0, kInfoImage = 1, kWarningImage = 2, kErrorImage = 3 };

enum class Align { Left, Centre };

struct ListColumn {
  const char* head;
  Align align;
  int (*width)(int listWidth);  // pixels, from the list's window width in pixels
};

struct ListRow {
  std::vector<std::string> cells;  // one per column, UTF-8
  int image;                       // a ListImage
};

// Some lists show slightly different texts when they are first filled than on later refreshes.
enum class ListFill { SetUp, Refresh };

// The rows as they stand until the first good status read: the first column's descriptions only,
// no values and no images, so that nothing looks like a reading the controller has not given.
std::vector<ListRow> WithoutReadings(std::vector<ListRow> rows);

// Column widths that show every text whole: each column gets its rule's width or, when its texts
// need more, what they need. Whatever then passes the available width is taken back from the
// columns wider than their texts, the widest margin first, never below what a column needs.
// How lists stacked in a window share the height the window has grown by: in equal parts, but a
// list takes no more than it wants (the height that shows all its rows); the others share its
// part. What no list wants goes to the last.
std::vector<int> ShareGrowth(int extra, const std::vector<int>& wanted);
// How the same lists give up the height a window shorter than its initial size lacks: in equal
// parts, none below its smallest useful height (room: what it can give); the others give its part.
// The shares are negative; what the lists cannot give stays untaken.
std::vector<int> ShareShrink(int lacking, const std::vector<int>& room);

std::vector<int> FitColumnWidths(const std::vector<int>& ruleWidths, const std::vector<int>& neededWidths,
                                 int available);

}  // namespace kvn
