/*
 * Keeps a report list's rows as Qt table-model data. setRows resets the model and gives every row
 * exactly one Cell per column. refresh compares each held cell's UTF-8 with the new rows and
 * rewrites only those that differ. data serves the text, the column's alignment, the row's image
 * in the first column, and an optional background and tooltip set by setRowMark. Rows and cells
 * are reached by row and column, and text throws on an index outside them.
 */
#include "ui/main/report_model.h"

namespace kvn {
namespace {

// Centre columns map to horizontal centring and every other Align to left; both are also centred
// vertically.
int AlignmentOf(Align align) {
  return static_cast<int>((align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

}  // namespace

ReportModel::ReportModel(std::span<const ListColumn> columns, const std::array<QIcon, 4>& images,
                         QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), images_(images) {}

int ReportModel::rowCount(const QModelIndex& parent) const {
  // A flat table has no children, so any valid parent gets zero rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  // With IndexIsValid, checkIndex also rejects indexes of another model or outside rowCount and
  // columnCount, which keeps the unchecked [] below in range.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  switch (role) {
    case Qt::DisplayRole: return text(index.row(), index.column());
    case Qt::TextAlignmentRole: return AlignmentOf(columns_[static_cast<std::size_t>(index.column())].align);
    case Qt::DecorationRole: {
      if (index.column() != 0) return {};
      // A null image is no image at all: its text keeps the room.
      const QIcon& image = images_.at(static_cast<std::size_t>(rows_[static_cast<std::size_t>(index.row())].image));
      return image.isNull() ? QVariant() : QVariant(image);
    }
    case Qt::BackgroundRole: {
      // A default QColor, as on a row never marked, is invalid and yields no background, so the
      // view paints its own.
      const QColor& background = rows_[static_cast<std::size_t>(index.row())].background;
      return background.isValid() ? QVariant(background) : QVariant();
    }
    case Qt::ToolTipRole: {
      const QString& tip = rows_[static_cast<std::size_t>(index.row())].tip;
      return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default: return {};
  }
}

void ReportModel::setRowMark(int row, const QColor& background, const QString& tip) {
  Row& marked = rows_.at(static_cast<std::size_t>(row));
  // Marking a row again with the same values sends no signal and so causes no repaint.
  if (marked.background == background && marked.tip == tip) return;
  marked.background = background;
  marked.tip = tip;
  // The signal covers the whole row but names only the two roles that changed, so views need not
  // re-read the texts.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and out-of-range sections get the base class's defaults.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const ListColumn& column = columns_[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) return QString::fromUtf8(column.head);
  if (role == Qt::TextAlignmentRole) return AlignmentOf(column.align);
  return {};
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
  // Cells can be selected but not edited; an invalid index gets no flags.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ReportModel::setRows(const std::vector<ListRow>& rows) {
  beginResetModel();
  rows_.clear();
  for (const ListRow& row : rows) {
    // A ListRow with fewer cells than columns leaves the rest empty, and one with more loses the
    // extras. For example, three columns and a two-cell row give {a, b, empty}.
    Row shown{std::vector<Cell>(columns_.size()), row.image};
    for (std::size_t c = 0; c < std::min(shown.cells.size(), row.cells.size()); ++c) {
      shown.cells[c] = {row.cells[c], QString::fromStdString(row.cells[c])};
    }
    rows_.push_back(std::move(shown));
  }
  endResetModel();
}

std::vector<QModelIndex> ReportModel::refresh(const std::vector<ListRow>& rows) {
  std::vector<QModelIndex> changed;
  // Only rows present in both are compared, so refresh never adds or removes rows; changing the
  // row count needs setRows.
  const std::size_t count = std::min(rows_.size(), rows.size());
  for (std::size_t r = 0; r < count; ++r) {
    Row& shown = rows_[r];
    const ListRow& wanted = rows[r];
    const int row = static_cast<int>(r);
    // first starts past the last column and last at -1, so last >= 0 means something changed. If
    // cells 1 and 3 change, first is 1 and last is 3, and one signal covers columns 1..3.
    int first = columnCount();
    int last = -1;
    const std::size_t cells = std::min(shown.cells.size(), wanted.cells.size());
    for (std::size_t c = 0; c < cells; ++c) {
      Cell& cell = shown.cells[c];
      // Comparing the UTF-8 strings spares converting cells that did not change.
      if (cell.utf8 == wanted.cells[c]) continue;
      cell.utf8 = wanted.cells[c];
      cell.text = QString::fromStdString(cell.utf8);
      const int column = static_cast<int>(c);
      changed.push_back(index(row, column));
      first = std::min(first, column);
      last = column;
    }
    // The image is drawn in column 0, so the range is widened to start there. It is not added to
    // changed, which lists text changes only.
    if (shown.image != wanted.image) {
      shown.image = wanted.image;
      first = 0;
      last = std::max(last, 0);
    }
    // No roles are named, so views re-read everything in first..last, including unchanged cells
    // between them.
    if (last >= 0) emit dataChanged(index(row, first), index(row, last));
  }
  return changed;
}

const QString& ReportModel::text(int row, int column) const {
  return rows_.at(static_cast<std::size_t>(row)).cells.at(static_cast<std::size_t>(column)).text;
}

}  // namespace kvn
