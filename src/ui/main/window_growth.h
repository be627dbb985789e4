// Lets the main window grow and shrink: its controls keep their places at the initial size; beyond
// it the lists take the extra height (so more rows show) and the left side the extra width, while
// what lies below a list moves down and what lies right of the divider moves right. Below the
// initial height the lists give up height down to a few rows each and scroll, what lies below
// them moves up, and the sheet's area gets shorter and scrolls, so the poll line stays in view.
// Below the initial width the left side keeps its width: the sheet's area and a label of the poll
// line get narrower (the sheet then scrolls sideways), and what lies right of them moves left.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace kvn {

class ReportList;

// Where a control sits once the window has grown; plain geometry, no widgets.
struct GrowthPlan {
  struct List {
    QRect base;  // the list's place at the initial size
    int growth;  // the height it takes
  };
  std::vector<List> lists;
  int dividerX;                  // controls from here on move right
  int extraWidth;                // below 0 when the window is narrower than at first
  std::vector<QRect> narrowing;  // the initial places of the controls that give up that width
};

// What a control does as the window grows, beyond moving down below a list that grows.
struct GrowthRole {
  int list = -1;           // the index of the list it is in the plan, or -1
  bool widens = false;     // takes the extra width: the lists, the alarm line, the poll line's rule
  bool lengthens = false;  // takes every list's growth: the divider and the sheet's area beside them
  bool narrows = false;    // gives up the width the window loses: the sheet's area, a poll line label
};

QRect GrownRect(const QRect& base, const GrowthPlan& plan, const GrowthRole& role);

// The size a window opens at: the size it wants, or, on a screen with room for its smallest size
// but not for that, the room there is.
QSize OpeningSize(QSize wanted, QSize smallest, QSize room);

class WindowGrowth : public QObject {
 public:
  // Takes the places the client's children have now as their initial places, and sets the client's
  // smallest size: the initial height less what the lists can give up, the initial width less
  // `narrowingRoom`, which the narrowing controls give up.
  WindowGrowth(QWidget* client, std::vector<ReportList*> lists, const std::vector<QWidget*>& widening,
               QWidget* divider, QWidget* sheetArea, const std::vector<QWidget*>& narrowing, int narrowingRoom);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(QSize extra);
  // How much taller each list could usefully be: enough to show all its rows.
  int WantedGrowth(const ReportList& list, const QRect& base) const;
  // How much shorter it can be and still show its head and two rows.
  int Room(const ReportList& list, const QRect& base) const;
  std::vector<QRect> ListBases() const;

  struct Placed {
    QWidget* widget;
    QRect base;
    GrowthRole role;
  };
  QWidget* client_;
  QSize baseSize_;
  std::vector<ReportList*> lists_;
  std::vector<Placed> placed_;
  int dividerX_;
};

}  // namespace kvn
