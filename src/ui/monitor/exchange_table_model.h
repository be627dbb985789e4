// The monitor's exchange table for a QTableView: the rows ExchangeRows keeps, one exchange a row,
// every cell text from the monitor's texts.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "present/exchange_rows.h"

namespace kvn {

class ExchangeTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ExchangeTableModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // New records from the log; while paused they wait.
  void Add(std::span<const ExchangeRecord> records);
  void SetPaused(bool paused);
  void SetFailuresOnly(bool failuresOnly);
  void SetCap(std::size_t cap);
  void Clear();

  const ExchangeRows& rows() const { return rows_; }
  // The rows shown, as the text file holds them.
  std::string TableText() const;
  // The rows shown as a capture file, header and packets.
  std::string CaptureBytes() const;

 private:
  // The local zone's offset from UTC, in seconds, at a moment given in microseconds since 1970.
  // Asking the zone is dear next to the rest of a cell, and the answer holds for a quarter of an
  // hour: zones change their offsets only at whole quarters of an hour.
  std::int64_t LocalUtcOffset(std::int64_t wallMicros) const;

  ExchangeRows rows_;
  mutable std::int64_t offsetQuarter_ = INT64_MIN;
  mutable std::int64_t offset_ = 0;
};


}  // namespace kvn
