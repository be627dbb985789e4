// kvnctl's English words for exchange records and link statistics: the monitor's line per
// exchange, the verdicts, response times and the statistics report. Numbers are locale-free.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "link/exchange_record.h"
#include "link/link_statistics.h"

namespace kvn {

// A stable key per verdict for JSON: "good", "no_answer", "short", "crc", "wrong_address",
// "exception", "unexpected_echo", "garbage", "sent".
const char* VerdictKey(ExchangeVerdict verdict);
// "good", "no answer", "CRC error, expected 3F 1A", "exception 2", ...
std::string VerdictText(const ExchangeRecord& record);
// "12.345 ms"; "-" for an exchange without a response time.
std::string ResponseTimeText(std::int64_t micros);
// "14:03:07.250": the time of day of wallMicros, shifted by the local offset from UTC.
std::string TimeOfDayText(std::int64_t wallMicros, std::int64_t utcOffsetSeconds);
// "fn 3 reg 0x0000 count 57"; "?" for a frame too short to carry a request.
std::string RequestText(const ExchangeRecord& record);
// The monitor's line: time, command, decoded request, verdict, response time, then the frames
// after ">" (sent) and "<" (received).
std::string ExchangeLine(const ExchangeRecord& record, std::int64_t utcOffsetSeconds);
// The statistics report: the total first, then a paragraph per command in rising code; the
// records lost to a full log when there were any.
std::vector<std::string> StatisticsLines(const LinkFigures& total, const std::map<int, LinkFigures>& byCommand,
                                         std::uint64_t dropped);

}  // namespace kvn
