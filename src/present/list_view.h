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

}  // namespace kvn
