// Exchange records and link statistics as kvnctl's JSON: one object per exchange for
// `monitor --json`, one object of figures for the statistics.
#pragma once

#include <cstdint>
#include <map>

#include "kvnctl/block_fields.h"
#include "link/exchange_record.h"
#include "link/link_statistics.h"

namespace kvn::cli {

Json ExchangeJson(const ExchangeRecord& record, std::int64_t utcOffsetSeconds);
Json StatisticsJson(const LinkFigures& total, const std::map<int, LinkFigures>& byCommand, std::uint64_t dropped);

}  // namespace kvn::cli
