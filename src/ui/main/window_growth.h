// Lets the main window grow: its controls keep their places at the initial size; beyond it the
// lists take the extra height (so more rows show) and the left side the extra width, while what
// lies below a list moves down and what lies right of the divider moves right.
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
  int dividerX;  // controls from here on move right
  int extraWidth;
};

// What a control does as the window grows, beyond moving down below a list that grows.
struct GrowthRole {
  int list = -1;           // the index of the list it is in the plan, or -1
  bool widens = false;     // takes the extra width: the lists, the alarm line, the poll line's rule
  bool lengthens = false;  // takes every list's growth: the divider beside them
};

QRect GrownRect(const QRect& base, const GrowthPlan& plan, const GrowthRole& role);

class WindowGrowth : public QObject {
 public:
  // Takes the places the client's children have now as their initial places.
  WindowGrowth(QWidget* client, std::vector<ReportList*> lists, const std::vector<QWidget*>& widening,
               QWidget* divider);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(QSize extra);
  // How much taller each list could usefully be: enough to show all its rows.
  int WantedGrowth(const ReportList& list, const QRect& base) const;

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
