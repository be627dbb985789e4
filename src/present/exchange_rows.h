// The monitor table's rows: the exchanges it keeps (at most `cap`, the oldest go first), the ones
// it shows (all, or the failures only), and the ones that arrive while the table is paused, held
// until it goes on. A view changes in two steps so that it can announce each change before it
// happens: Append never trims, Trim then drops what is over the cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "link/exchange_record.h"
#include "present/monitor_text.h"

namespace kvn {

class ExchangeRows {
 public:
  explicit ExchangeRows(std::size_t cap = kDefaultRowCap) : cap_(cap) {}

  // The rows shown.
  std::size_t size() const { return shown_.size(); }
  const ExchangeRecord& at(std::size_t row) const { return kept_[shown_[row] - firstIndex_]; }

  // How many of `records` Append would add to the rows shown.
  std::size_t ShownAmong(std::span<const ExchangeRecord> records) const;
  // Keeps the records after the ones kept, or holds them while paused.
  void Append(std::span<const ExchangeRecord> records);
  // How many rows shown Trim would drop: they are the first ones.
  std::size_t ShownOverCap() const;
  // Drops the oldest records kept until at most `cap` remain.
  void Trim();

  // While paused new records wait; at most `cap` of the newest wait.
  bool paused() const { return paused_; }
  void Pause() { paused_ = true; }
  // Goes on; returns the records that waited, oldest first, for the caller to Append.
  std::vector<ExchangeRecord> Resume();

  void SetFailuresOnly(bool failuresOnly);

  std::size_t cap() const { return cap_; }
  // A smaller cap takes effect at the next Trim.
  void SetCap(std::size_t cap);

  // Forgets every record kept and every record waiting.
  void Clear();

 private:
  bool Shows(const ExchangeRecord& record) const;
  void Rebuild();

  std::size_t cap_;
  bool paused_ = false;
  bool failuresOnly_ = false;
  std::deque<ExchangeRecord> kept_;
  std::uint64_t firstIndex_ = 0;  // the index of kept_.front() among all records ever kept
  std::deque<std::uint64_t> shown_;  // indices of the kept records shown, rising
  std::deque<ExchangeRecord> waiting_;
};

}  // namespace kvn
