/*
 * Resizes the main window's children from their initial places. The constructor records each
 * direct child's initial rectangle and role once. On every resize of the client, Apply turns the
 * size difference into a GrowthPlan, and GrownRect moves or stretches each rectangle by that plan
 * alone. Extra height is shared among the lists by ShareGrowth from what each wants, and lost
 * height is taken by ShareShrink within each one's room. Placement always starts from the initial
 * rectangles, so repeated resizes do not add up error.
 */
#include "ui/main/window_growth.h"

#include <QEvent>
#include <QHeaderView>
#include <QWidget>
#include <algorithm>

#include "present/list_view.h"
#include "ui/main/report_list.h"

namespace kvn {

QRect GrownRect(const QRect& base, const GrowthPlan& plan, const GrowthRole& role) {
  QRect grown = base;
  for (std::size_t i = 0; i < plan.lists.size(); ++i) {
    const GrowthPlan::List& list = plan.lists[i];
    // A list takes its own share, and a lengthening control takes every list's share. Other
    // controls move down by a list's share only if they start below that list's initial bottom.
    // With lists growing 40 and 20, a control between them moves down 40.
    if (static_cast<int>(i) == role.list || role.lengthens) {
      grown.setHeight(grown.height() + list.growth);
    } else if (base.top() > list.base.bottom()) {
      grown.translate(0, list.growth);
    }
  }
  if (plan.extraWidth < 0) {
    // Narrower: a narrowing control gives up the width, and what lies right of one in its row moves
    // left with the window's right edge; the rest stays.
    const auto rightOf = [&base](const QRect& narrowing) {
      // The narrowing control lies wholly left of base and overlaps it vertically, so the two
      // share a row.
      return narrowing.right() < base.left() && narrowing.top() <= base.bottom() && base.top() <= narrowing.bottom();
    };
    if (role.narrows) {
      grown.setWidth(grown.width() + plan.extraWidth);
    } else if (std::any_of(plan.narrowing.begin(), plan.narrowing.end(), rightOf)) {
      grown.translate(plan.extraWidth, 0);
    }
  } else if (base.left() >= plan.dividerX) {
    grown.translate(plan.extraWidth, 0);
  } else if (role.widens) {
    grown.setWidth(grown.width() + plan.extraWidth);
  }
  return grown;
}

QSize OpeningSize(QSize wanted, QSize smallest, QSize room) {
  // If even the smallest size does not fit, the wanted size is kept. Otherwise each side is
  // capped, so wanted 1200x900 with smallest 800x600 and room 1280x720 gives 1200x720.
  if (smallest.width() > room.width() || smallest.height() > room.height()) return wanted;
  return wanted.boundedTo(room);
}

WindowGrowth::WindowGrowth(QWidget* client, std::vector<ReportList*> lists, const std::vector<QWidget*>& widening,
                           QWidget* divider, QWidget* sheetArea, const std::vector<QWidget*>& narrowing,
                           int narrowingRoom)
    : QObject(client),
      client_(client),
      baseSize_(client->size()),
      lists_(std::move(lists)),
      dividerX_(divider->geometry().left()) {
  // Only direct children are placed; deeper widgets move with their parents.
  for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    GrowthRole role;
    const auto list = std::find(lists_.begin(), lists_.end(), child);
    // A list's role.list is its index in lists_, the order the plan's lists follow.
    if (list != lists_.end()) role.list = static_cast<int>(list - lists_.begin());
    role.widens = list != lists_.end() || std::find(widening.begin(), widening.end(), child) != widening.end();
    role.lengthens = child == divider || child == sheetArea;
    role.narrows = std::find(narrowing.begin(), narrowing.end(), child) != narrowing.end();
    placed_.push_back({child, child->geometry(), role});
  }
  const std::vector<QRect> bases = ListBases();
  int room = 0;
  for (std::size_t i = 0; i < lists_.size(); ++i) room += Room(*lists_[i], bases[i]);
  // The smallest height is the initial one less every list's Room; 600 high with rooms of 120 and
  // 80 gives 400.
  client->setMinimumSize(baseSize_.width() - narrowingRoom, baseSize_.height() - room);
  // Filtering the client's events lets Apply run on each resize without subclassing the client.
  client->installEventFilter(this);
}

std::vector<QRect> WindowGrowth::ListBases() const {
  std::vector<QRect> bases(lists_.size());
  for (const Placed& p : placed_) {
    if (p.role.list >= 0) bases[static_cast<std::size_t>(p.role.list)] = p.base;
  }
  return bases;
}

bool WindowGrowth::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) Apply(client_->size() - baseSize_);
  // The base filter returns false, so the client still handles the resize itself.
  return QObject::eventFilter(watched, event);
}

void WindowGrowth::Apply(QSize extra) {
  const std::vector<QRect> bases = ListBases();
  std::vector<int> shares;
  // A height difference of 0 takes the growth path with nothing to share.
  if (extra.height() >= 0) {
    std::vector<int> wanted;
    for (std::size_t i = 0; i < lists_.size(); ++i) wanted.push_back(WantedGrowth(*lists_[i], bases[i]));
    shares = ShareGrowth(extra.height(), wanted);
  } else {
    std::vector<int> room;
    for (std::size_t i = 0; i < lists_.size(); ++i) room.push_back(Room(*lists_[i], bases[i]));
    shares = ShareShrink(-extra.height(), room);
  }
  GrowthPlan plan{{}, dividerX_, extra.width(), {}};
  for (const Placed& p : placed_) {
    if (p.role.narrows) plan.narrowing.push_back(p.base);
  }
  for (std::size_t i = 0; i < bases.size(); ++i) plan.lists.push_back({bases[i], shares[i]});
  for (const Placed& p : placed_) p.widget->setGeometry(GrownRect(p.base, plan, p.role));
}

int WindowGrowth::Room(const ReportList& list, const QRect& base) const {
  // The smallest useful height is two rows, the header's hinted height and the frame on both
  // sides. Rows of 20, a 24 header and a 1-pixel frame give 66, so a 200-high list has room 134.
  const int smallest = 2 * list.verticalHeader()->defaultSectionSize() +
                       list.horizontalHeader()->sizeHint().height() + 2 * list.frameWidth();
  return std::max(base.height() - smallest, 0);
}

int WindowGrowth::WantedGrowth(const ReportList& list, const QRect& base) const {
  // The height that shows every row is rows times the default height, plus the header and frames.
  // Ten rows of 20 plus 24 and 2 give 226, so a 200-high list wants 26.
  const int rows = list.rowCount() * list.verticalHeader()->defaultSectionSize();
  const int whole = rows + list.horizontalHeader()->height() + 2 * list.frameWidth();
  return std::max(whole - base.height(), 0);
}

}  // namespace kvn
