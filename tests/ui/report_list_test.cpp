// A report list refreshed at every status read: an unchanged row touches nothing, and the columns
// fit the texts they hold now, however often and however far the texts change.
#include <QPixmap>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QtTest>
#include <array>

#include "present/list_view.h"
#include "ui/main/report_list.h"

using namespace kvn;

namespace {

int RuleWidth(int) { return 40; }

constexpr ListColumn kColumns[] = {{"Name", Align::Left, RuleWidth}, {"Value", Align::Centre, RuleWidth}};

std::vector<ListRow> Rows(const std::string& value) {
  return {{{"Pump", value}, kInfoImage}, {{"Level", "1.5"}, kNoImage}};
}

bool TextsFit(const ReportList& list) {
  for (int row = 0; row < list.rowCount(); ++row) {
    for (int column = 0; column < list.columnCount(); ++column) {
      const int image = column == 0 ? list.iconSize().width() : 0;
      if (list.fontMetrics().horizontalAdvance(list.text(row, column)) + image > list.columnWidth(column)) {
        return false;
      }
    }
  }
  return true;
}

std::array<QIcon, 4> ColouredImages() {
  std::array<QIcon, 4> images;
  const Qt::GlobalColor colours[] = {Qt::white, Qt::blue, Qt::yellow, Qt::red};
  for (std::size_t i = 0; i < images.size(); ++i) {
    QPixmap image(16, 16);
    image.fill(colours[i]);
    images[i] = QIcon(image);
  }
  return images;
}

}  // namespace

class ReportListTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    list_ = std::make_unique<ReportList>(kColumns, images_, nullptr);
    list_->resize(400, 200);
    list_->setUp(Rows("2"));
  }
  void cleanup() { list_.reset(); }

  void aRefreshSignalsOnlyTheRowsThatChanged() {
    QSignalSpy changes(list_->model(), &QAbstractItemModel::dataChanged);
    list_->refresh(Rows("2"));
    QCOMPARE(changes.count(), 0);
    list_->refresh(Rows("3"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(list_->text(0, 1), QStringLiteral("3"));
    // A row whose texts and image all changed is repainted once, as one range.
    changes.clear();
    list_->refresh({{{"Pump 2", "4"}, kErrorImage}, {{"Level", "1.5"}, kNoImage}});
    QCOMPARE(changes.count(), 1);
    const auto topLeft = changes[0][0].value<QModelIndex>();
    const auto bottomRight = changes[0][1].value<QModelIndex>();
    QCOMPARE(std::pair(topLeft.row(), topLeft.column()), std::pair(0, 0));
    QCOMPARE(std::pair(bottomRight.row(), bottomRight.column()), std::pair(0, 1));
  }

  // The list draws its cells from texts it keeps laid out; they must look exactly as the style's
  // own item drawing makes them: images, left and centred texts, a selected row, a refresh, another
  // font, the focused cell's frame, and a text as wide as its column drawn whole, not cut short
  // with an ellipsis.
  void cellsLookAsTheStyleDrawsThem() {
    const std::array<QIcon, 4> images = ColouredImages();
    const std::vector<ListRow> before = {{{"Насос 1", "12.5 °C"}, kInfoImage},
                                         {{"Level", "1.5"}, kNoImage},
                                         {{"Авария", "wide text: 1234.567 mV"}, kErrorImage}};
    std::vector<ListRow> after = before;
    after[0].cells[1] = "13.75 °C";
    after[1].image = kWarningImage;
    ReportList cached(kColumns, images, nullptr);
    ReportList styled(kColumns, images, nullptr);
    // The style's own drawing, and the view's own grid.
    styled.setItemDelegate(new QStyledItemDelegate(&styled));
    styled.setShowGrid(true);
    for (ReportList* list : {&cached, &styled}) {
      list->resize(420, 150);
      list->setUp(before);
      list->selectRow(2);
    }
#ifdef Q_OS_WIN
    // Known difference: Windows' own style draws the selected row unlike the cached cells do.
    QEXPECT_FAIL("", "the cached cells do not yet draw as the Windows style does", Abort);
#endif
    QCOMPARE(cached.grab().toImage(), styled.grab().toImage());
    for (ReportList* list : {&cached, &styled}) list->refresh(after);
    QCOMPARE(cached.grab().toImage(), styled.grab().toImage());
    QFont larger = cached.font();
    larger.setPointSize(larger.pointSize() + 3);
    for (ReportList* list : {&cached, &styled}) list->setFont(larger);
    QCOMPARE(cached.grab().toImage(), styled.grab().toImage());
    // The current cell of the list that has the keyboard's focus, in the active window.
    std::vector<QImage> focused;
    for (ReportList* list : {&cached, &styled}) {
      list->show();
      list->activateWindow();
      if (!QTest::qWaitForWindowActive(list)) QSKIP("the platform activates no window");
      list->setFocus(Qt::TabFocusReason);
      list->setCurrentIndex(list->model()->index(1, 1));
      focused.push_back(list->grab().toImage());
      list->hide();
    }
    QCOMPARE(focused[0], focused[1]);
  }

  void theColumnsFitTheTextsHeldNow() {
    const int narrow = list_->columnWidth(1);
    list_->refresh(Rows("a value far too long for the column's rule width"));
    QVERIFY(list_->columnWidth(1) > narrow);
    QVERIFY(TextsFit(*list_));
    list_->refresh(Rows("2"));
    QCOMPARE(list_->columnWidth(1), narrow);  // the long text's width is not kept

    QFont larger = list_->font();
    larger.setPointSize(larger.pointSize() * 4);
    list_->setFont(larger);
    list_->refresh(Rows("22"));
    QVERIFY(TextsFit(*list_));
  }

 private:
  std::array<QIcon, 4> images_;
  std::unique_ptr<ReportList> list_;
};

QTEST_MAIN(ReportListTest)
#include "report_list_test.moc"
