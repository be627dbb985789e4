/*
 * Turns exchange records and link figures into kvnctl's JSON. Each exchange becomes one object
 * with the command's name or null, the decoded request fields when decoding succeeds, the verdict,
 * and both frames in hex. The statistics give counts per verdict, the good share and response-time
 * percentiles, for the total and for each command.
 */
#include "kvnctl/exchange_json.h"

#include "link/commands.h"
#include "present/exchange_decode.h"
#include "present/exchange_text.h"

namespace kvn::cli {
namespace {

Json FiguresJson(const LinkFigures& figures) {
  Json verdicts = Json::object();
  // The verdict's enum value indexes byVerdict from 0 to kVerdictCount - 1, so every verdict gets
  // a key, even with a count of 0.
  for (std::size_t i = 0; i < kVerdictCount; ++i) {
    verdicts[VerdictKey(static_cast<ExchangeVerdict>(i))] = figures.byVerdict[i];
  }
  Json json = {{"exchanges", figures.exchanges}, {"good", figures.good}, {"verdicts", verdicts},
               {"good_share", figures.goodShare()}};
  if (figures.times) {
    json["response_us"] = {{"min", figures.times->min},
                           {"median", figures.times->median},
                           {"p95", figures.times->p95},
                           {"max", figures.times->max}};
  } else {
    // When there are no times, the key is set to null rather than left out, so response_us is
    // present in every figures object.
    json["response_us"] = nullptr;
  }
  return json;
}

}  // namespace

Json ExchangeJson(const ExchangeRecord& record, std::int64_t utcOffsetSeconds) {
  const char* name = CommandName(record.command);
  Json json = {{"sequence", record.sequence},
               {"time", TimeOfDayText(record.wallMicros, utcOffsetSeconds)},
               {"wall_us", record.wallMicros},
               {"command", name != nullptr ? Json(name) : Json(nullptr)},
               {"code", record.command},
               {"address", record.address}};
  if (const auto request = DecodeRequest(record)) {
    json["function"] = request->function;
    json["register"] = request->firstRegister;
    json["count"] = request->count;
  }
  json["verdict"] = VerdictKey(record.verdict);
  if (record.verdict == ExchangeVerdict::Exception || record.verdict == ExchangeVerdict::WrongAddress) {
    json["detail"] = record.detail;
  }
  if (const auto crc = AnswerCrcMismatch(record)) json["expected_crc"] = crc->expected;
  // A negative response time is written as null.
  json["response_us"] = record.responseMicros >= 0 ? Json(record.responseMicros) : Json(nullptr);
  json["request"] = RequestHex(record);
  json["answer"] = AnswerHex(record);
  return json;
}

Json StatisticsJson(const LinkFigures& total, const std::map<int, LinkFigures>& byCommand, std::uint64_t dropped) {
  Json commands = Json::object();
  for (const auto& [code, figures] : byCommand) {
    const char* name = CommandName(code);
    // A code without a name is keyed by its number, so 131 becomes "131".
    commands[name != nullptr ? name : std::to_string(code)] = FiguresJson(figures);
  }
  return {{"total", FiguresJson(total)}, {"commands", commands}, {"dropped", dropped}};
}

}  // namespace kvn::cli
