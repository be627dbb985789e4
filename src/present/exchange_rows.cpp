/*
 * kept_ holds records under running indices that start at firstIndex_, and shown_ holds those
 * absolute indices. They stay valid while the front is popped, and at() subtracts firstIndex_ to
 * reach a deque slot.
 */
#include "present/exchange_rows.h"

#include <algorithm>

namespace kvn {

bool ExchangeRows::Shows(const ExchangeRecord& record) const {
  return !failuresOnly_ || IsFailure(record.verdict);
}

std::size_t ExchangeRows::ShownAmong(std::span<const ExchangeRecord> records) const {
  if (paused_) return 0;
  return static_cast<std::size_t>(
      std::count_if(records.begin(), records.end(), [this](const ExchangeRecord& r) { return Shows(r); }));
}

void ExchangeRows::Append(std::span<const ExchangeRecord> records) {
  for (const ExchangeRecord& record : records) {
    if (paused_) {
      waiting_.push_back(record);
      // Only the newest cap_ waiting records survive.
      if (waiting_.size() > cap_) waiting_.pop_front();
      continue;
    }
    // Pushed before kept_ grows, this is the new record's absolute index, so shown_ keeps rising.
    if (Shows(record)) shown_.push_back(firstIndex_ + kept_.size());
    kept_.push_back(record);
  }
}

std::size_t ExchangeRows::ShownOverCap() const {
  if (kept_.size() <= cap_) return 0;
  // With firstIndex_ 10, five kept and cap 3, records 10 and 11 go: lower_bound counts shown
  // indices below 12.
  const std::uint64_t firstKeptAfterTrim = firstIndex_ + (kept_.size() - cap_);
  return static_cast<std::size_t>(
      std::lower_bound(shown_.begin(), shown_.end(), firstKeptAfterTrim) - shown_.begin());
}

void ExchangeRows::Trim() {
  // Shown rows go first, since ShownOverCap reads kept_ and firstIndex_ before the loop changes
  // them.
  shown_.erase(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(ShownOverCap()));
  while (kept_.size() > cap_) {
    kept_.pop_front();
    ++firstIndex_;
  }
}

std::vector<ExchangeRecord> ExchangeRows::Resume() {
  paused_ = false;
  std::vector<ExchangeRecord> waited(waiting_.begin(), waiting_.end());
  waiting_.clear();
  return waited;
}

void ExchangeRows::SetFailuresOnly(bool failuresOnly) {
  failuresOnly_ = failuresOnly;
  Rebuild();
}

void ExchangeRows::SetCap(std::size_t cap) {
  // A cap of zero becomes 1.
  cap_ = std::max<std::size_t>(cap, 1);
  while (waiting_.size() > cap_) waiting_.pop_front();
}

void ExchangeRows::Clear() {
  // Later records get indices that never repeat cleared ones.
  firstIndex_ += kept_.size();
  kept_.clear();
  shown_.clear();
  waiting_.clear();
}

void ExchangeRows::Rebuild() {
  shown_.clear();
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    if (Shows(kept_[i])) shown_.push_back(firstIndex_ + i);
  }
}

}  // namespace kvn
