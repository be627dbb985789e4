/*
 * Builds a table of per-command link figures with a total row beneath them, and a header whose
 * button only forwards its click as resetClicked; the panel never clears figures itself. Column
 * widths are set once in the constructor. Show sizes the table to the commands plus the total on
 * each call, and SetRow creates each cell's item once, then writes only texts that differ, so
 * cells that did not change are not touched.
 */
#include "ui/monitor/statistics_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "present/monitor_text.h"
#include "ui/monitor/cached_text_delegate.h"

namespace kvn {

StatisticsPanel::StatisticsPanel(QWidget* parent) : QWidget(parent), table_(new QTableWidget(this)) {
  const std::span<const char* const> titles = StatisticsColumnTitles();
  table_->setObjectName(QStringLiteral("statisticsTable"));
  table_->setColumnCount(static_cast<int>(titles.size()));
  QStringList headers;
  for (const char* title : titles) headers << QString::fromUtf8(title);
  table_->setHorizontalHeaderLabels(headers);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  // The delegate takes the default margin and grid.
  table_->setItemDelegate(new CachedTextDelegate(table_));
  // Widths from the titles once, and from a wide figure: measuring every cell on each change
  // would cost more than all the rest of the monitor.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  // The widest figure expected: seven digits, a point and one more.
  const int figure = fontMetrics().horizontalAdvance(QStringLiteral("0000000.0"));
  for (int column = 0; column < table_->columnCount(); ++column) {
    // Each title's width plus 16 pixels of room.
    const int title = fontMetrics().horizontalAdvance(headers[column]) + 16;
    // The first column is sized to a command name; the others take the larger of title and figure,
    // so a 40 pixel title (56 with room) beside a 63 pixel figure gives 63.
    table_->setColumnWidth(column, column == 0 ? fontMetrics().horizontalAdvance(QStringLiteral("CMD_ChannelCalibrate")) + 16
                                               : std::max(title, figure));
  }

  auto* reset = new QPushButton(QString::fromUtf8(kResetStatisticsText), this);
  reset->setObjectName(QStringLiteral("resetStatisticsButton"));
  connect(reset, &QPushButton::clicked, this, &StatisticsPanel::resetClicked);

  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QString::fromUtf8(kStatisticsTitle), this));
  head->addStretch();
  head->addWidget(reset);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(head);
  layout->addWidget(table_);
}

void StatisticsPanel::Show(const LinkStatistics& statistics) {
  // A map keyed by command, so the rows come in ascending command order.
  const std::map<int, LinkFigures> byCommand = statistics.ByCommand();
  // One row per command plus the total; after a reset with fewer commands the extra rows go, and
  // kept rows get their new texts from SetRow.
  table_->setRowCount(static_cast<int>(byCommand.size()) + 1);
  int row = 0;
  for (const auto& [command, figures] : byCommand) {
    SetRow(row++, StatisticsRowTexts(ExchangeCommandText(command), figures));
  }
  // The total always takes the last row.
  SetRow(row, StatisticsRowTexts(kStatisticsTotalText, statistics.Total()));
}

void StatisticsPanel::SetRow(int row, const std::vector<std::string>& texts) {
  for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
    const QString text = QString::fromStdString(texts[static_cast<std::size_t>(column)]);
    QTableWidgetItem* item = table_->item(row, column);
    // A new cell gets its alignment once: the name column left, figures right, which fits any row
    // since it goes by column.
    if (item == nullptr) {
      item = new QTableWidgetItem(text);
      if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, column, item);
    } else if (item->text() != text) {
      item->setText(text);
    }
  }
}

}  // namespace kvn
