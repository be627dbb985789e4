// The cells of a report list as its view reads them: the texts, each row's image beside its first
// text, the columns' headings and alignments. The lists are refreshed at every status read, and
// most of their cells come back unchanged: a refresh rewrites only the cells that differ and
// signals each row's changes as one range, so the view repaints a row once, not once a cell.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "present/list_view.h"

namespace kvn {

class ReportModel : public QAbstractTableModel {
 public:
  ReportModel(std::span<const ListColumn> columns, const std::array<QIcon, 4>& images, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Replaces all rows.
  void setRows(const std::vector<ListRow>& rows);
  // Rewrites what differs in the rows held; rows beyond them and cells beyond the columns are left
  // out. Returns the cells whose texts changed.
  std::vector<QModelIndex> refresh(const std::vector<ListRow>& rows);

  const QString& text(int row, int column) const;
  // A row's background and tooltip; an invalid colour and an empty tip take the mark away.
  void setRowMark(int row, const QColor& background, const QString& tip);

 private:
  struct Cell {
    std::string utf8;  // as the presentation gave it: comparing it spares converting every reading
    QString text;
  };
  struct Row {
    std::vector<Cell> cells;
    int image = kNoImage;
    QColor background;
    QString tip;
  };

  std::span<const ListColumn> columns_;
  const std::array<QIcon, 4>& images_;
  std::vector<Row> rows_;
};

}  // namespace kvn
