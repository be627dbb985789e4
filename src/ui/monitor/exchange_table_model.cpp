/*
 * Serves the rows an ExchangeRows keeps to a table view, with cell texts and row backgrounds from
 * the monitor's text helpers, and writes the same rows out as a text table or capture bytes. Add
 * tells the view first of rows appended at the end, then of rows trimmed from the top, each
 * announced around its own change to rows_; pause, filter, cap and clear all go through rows_. The
 * zone offset for the time column is cached per quarter hour in two mutable fields that data and
 * TableText share.
 */
#include "ui/monitor/exchange_table_model.h"

#include <QBrush>
#include <QDateTime>

#include "app/capture_file.h"
#include "ui/main/label_colours.h"

namespace kvn {

namespace {

constexpr std::int64_t kMicrosPerQuarterHour = 15LL * 60 * 1000000;

}  // namespace

ExchangeTableModel::ExchangeTableModel(QObject* parent) : QAbstractTableModel(parent) {}

std::int64_t ExchangeTableModel::LocalUtcOffset(std::int64_t wallMicros) const {
  // Floor division, so moments before 1970 land in the right quarter: wallMicros = -1 gives -1 / Q
  // = 0, and -1 % Q = -1 is negative, so the quarter is -1, not 0.
  const std::int64_t quarter = wallMicros / kMicrosPerQuarterHour - (wallMicros % kMicrosPerQuarterHour < 0);
  // offsetQuarter_ starts at INT64_MIN, so the first call always asks the zone.
  if (quarter != offsetQuarter_) {
    offsetQuarter_ = quarter;
    // Asks at the quarter's start, in milliseconds (Q / 1000 = 900000 per quarter); offsetFromUtc
    // answers in seconds.
    offset_ = QDateTime::fromMSecsSinceEpoch(quarter * (kMicrosPerQuarterHour / 1000)).offsetFromUtc();
  }
  return offset_;
}

int ExchangeTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ExchangeTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kMonitorColumnCount);
}

QVariant ExchangeTableModel::data(const QModelIndex& index, int role) const {
  // A row past the rows kept gives an empty value, not a failed at().
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
  const ExchangeRecord& record = rows_.at(static_cast<std::size_t>(index.row()));
  if (role == Qt::DisplayRole) {
    const auto column = static_cast<MonitorColumn>(index.column());
    // Only the time asks the zone for its offset.
    const std::int64_t offset = column == MonitorColumn::Time ? LocalUtcOffset(record.wallMicros) : 0;
    return QString::fromStdString(ExchangeCellText(record, column, offset));
  }
  if (role == Qt::BackgroundRole) {
    // A verdict with no colour returns nothing, leaving the view's own background.
    if (const std::optional<Rgb> colour = ExchangeRowBackground(record.verdict)) {
      return QBrush(ToQColor(*colour));
    }
  }
  return {};
}

QVariant ExchangeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers, other roles and out-of-range sections get the base class's answer.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      static_cast<std::size_t>(section) >= kMonitorColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromUtf8(MonitorColumnTitles()[static_cast<std::size_t>(section)]);
}

void ExchangeTableModel::Add(std::span<const ExchangeRecord> records) {
  // first is the row count before appending; added counts only the records that will show. With 10
  // rows and 3 shown records, rows 10 to 12 are announced.
  const int first = rowCount();
  const int added = static_cast<int>(rows_.ShownAmong(records));
  // Insertion is announced only when rows will show, and before Append changes rows_.
  if (added > 0) beginInsertRows({}, first, first + added - 1);
  rows_.Append(records);
  if (added > 0) endInsertRows();
  // Counted after appending: cap 100, 98 rows, 5 added makes 103, so rows 0 to 2 are removed.
  const int dropped = static_cast<int>(rows_.ShownOverCap());
  if (dropped > 0) beginRemoveRows({}, 0, dropped - 1);
  rows_.Trim();
  if (dropped > 0) endRemoveRows();
}

void ExchangeTableModel::SetPaused(bool paused) {
  if (paused == rows_.paused()) return;
  if (paused) {
    rows_.Pause();
    return;
  }
  // The records that waited while paused go through Add like new ones, so they are inserted and
  // trimmed to the cap.
  const std::vector<ExchangeRecord> waited = rows_.Resume();
  Add(waited);
}

void ExchangeTableModel::SetFailuresOnly(bool failuresOnly) {
  // A reset, as the filter changes which rows show anywhere in the table.
  beginResetModel();
  rows_.SetFailuresOnly(failuresOnly);
  endResetModel();
}

void ExchangeTableModel::SetCap(std::size_t cap) {
  rows_.SetCap(cap);
  // Adding nothing inserts no rows but trims those over the new cap.
  Add({});
}

void ExchangeTableModel::Clear() {
  beginResetModel();
  rows_.Clear();
  endResetModel();
}

std::string ExchangeTableModel::TableText() const {
  std::string text = ExchangeTableHeader();
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const ExchangeRecord& record = rows_.at(row);
    // Each row gets the offset of its own moment, so rows on both sides of a zone change keep
    // their own local time.
    text += ExchangeTableLine(record, LocalUtcOffset(record.wallMicros));
  }
  return text;
}

std::string ExchangeTableModel::CaptureBytes() const {
  std::string bytes = CaptureFileHeader();
  for (std::size_t row = 0; row < rows_.size(); ++row) bytes += CapturePackets(rows_.at(row));
  return bytes;
}

}  // namespace kvn
