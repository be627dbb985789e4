// A report list refreshed at every status read: an unchanged row touches nothing, and the columns
// fit the texts they hold now, however often and however far the texts change.
#include <QSignalSpy>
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

bool TextsFit(const QTableWidget& list) {
  for (int row = 0; row < list.rowCount(); ++row) {
    for (int column = 0; column < list.columnCount(); ++column) {
      const int image = column == 0 ? list.iconSize().width() : 0;
      if (list.fontMetrics().horizontalAdvance(list.item(row, column)->text()) + image > list.columnWidth(column)) {
        return false;
      }
    }
  }
  return true;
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

  void anUnchangedRefreshTouchesNoCell() {
    QSignalSpy changes(list_->model(), &QAbstractItemModel::dataChanged);
    list_->refresh(Rows("2"));
    QCOMPARE(changes.count(), 0);
    list_->refresh(Rows("3"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(list_->item(0, 1)->text(), QStringLiteral("3"));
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
