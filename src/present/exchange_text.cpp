/*
 * Words exchange records and link figures in English. ExchangeLine joins the time, command name,
 * decoded request, verdict and response time with the hex frames from the decode helpers.
 * StatisticsLines runs one paragraph builder over the total and then over each command's figures.
 */
#include "present/exchange_text.h"

#include "link/commands.h"
#include "present/exchange_decode.h"
#include "present/format.h"
#include "present/number_text.h"

namespace kvn {
namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

std::string CommandText(int code) {
  const char* name = CommandName(code);
  // A code without a name falls back to its number, such as "command 42".
  return name != nullptr ? name : "command " + std::to_string(code);
}

// A share of 0.875 gives "87.5 %".
std::string PercentText(double share) { return FormatFixed(100.0 * share, 1) + " %"; }

}  // namespace

const char* VerdictKey(ExchangeVerdict verdict) {
  switch (verdict) {
    case ExchangeVerdict::Good: return "good";
    case ExchangeVerdict::NoAnswer: return "no_answer";
    case ExchangeVerdict::Short: return "short";
    case ExchangeVerdict::Crc: return "crc";
    case ExchangeVerdict::WrongAddress: return "wrong_address";
    case ExchangeVerdict::Exception: return "exception";
    case ExchangeVerdict::UnexpectedEcho: return "unexpected_echo";
    case ExchangeVerdict::Garbage: return "garbage";
    case ExchangeVerdict::Sent: return "sent";
  }
  // Reached only for a value outside the listed verdicts.
  return "unknown";
}

std::string VerdictText(const ExchangeRecord& record) {
  switch (record.verdict) {
    case ExchangeVerdict::Good: return "good";
    case ExchangeVerdict::NoAnswer: return "no answer";
    case ExchangeVerdict::Short: return "short answer";
    case ExchangeVerdict::Crc:
      if (const auto crc = AnswerCrcMismatch(record)) {
        // The expected CRC is printed low byte first, in wire order: 0x1A3F shows as "3F 1A".
        return Sprintf("CRC error, expected %02X %02X", crc->expected & 0xFF, crc->expected >> 8);
      }
      return "CRC error";
    case ExchangeVerdict::WrongAddress: return Sprintf("answer from another address, 0x%02X", record.detail);
    case ExchangeVerdict::Exception: return Sprintf("exception %d", record.detail);
    case ExchangeVerdict::UnexpectedEcho: return "echo of the request";
    case ExchangeVerdict::Garbage: return "garbage on the line";
    case ExchangeVerdict::Sent: return "sent";
  }
  return "unknown";
}

std::string ResponseTimeText(std::int64_t micros) {
  // A negative count marks an exchange without a response time.
  if (micros < 0) return "-";
  // 12345 microseconds give "12.345 ms".
  return FormatFixed(static_cast<double>(micros) / 1000.0, 3) + " ms";
}

std::string TimeOfDayText(std::int64_t wallMicros, std::int64_t utcOffsetSeconds) {
  // The offset turns into microseconds before the modulo. A negative sum leaves a negative
  // remainder, which one added day brings back into the day: -1'000'000 with offset 0 gives
  // 23:59:59.000.
  std::int64_t ofDay = (wallMicros + utcOffsetSeconds * 1'000'000) % kMicrosPerDay;
  if (ofDay < 0) ofDay += kMicrosPerDay;
  const std::int64_t millis = ofDay / 1000;
  // 50'587'250 milliseconds into the day give "14:03:07.250".
  return Sprintf("%02d:%02d:%02d.%03d", static_cast<int>(millis / 3'600'000), static_cast<int>(millis / 60'000 % 60),
                 static_cast<int>(millis / 1000 % 60), static_cast<int>(millis % 1000));
}

std::string RequestText(const ExchangeRecord& record) {
  const std::optional<DecodedRequest> request = DecodeRequest(record);
  if (!request) return "?";
  return Sprintf("fn %d reg 0x%04X count %d", request->function, request->firstRegister, request->count);
}

std::string ExchangeLine(const ExchangeRecord& record, std::int64_t utcOffsetSeconds) {
  std::string line = Sprintf("%s %-20s %-28s %-32s %12s  > %s", TimeOfDayText(record.wallMicros, utcOffsetSeconds).c_str(),
                             CommandText(record.command).c_str(), RequestText(record).c_str(),
                             VerdictText(record).c_str(), ResponseTimeText(record.responseMicros).c_str(),
                             RequestHex(record).c_str());
  // An exchange without an answer ends after the request frame.
  if (record.answerLength > 0) line += "  < " + AnswerHex(record);
  return line;
}

std::vector<std::string> StatisticsLines(const LinkFigures& total, const std::map<int, LinkFigures>& byCommand,
                                         std::uint64_t dropped) {
  // Failures by verdict, in the order of the verdicts, without the good and the sent ones.
  static constexpr std::pair<ExchangeVerdict, const char*> kFailures[] = {
      {ExchangeVerdict::NoAnswer, "no answer"},   {ExchangeVerdict::Short, "short"},
      {ExchangeVerdict::Crc, "CRC"},              {ExchangeVerdict::WrongAddress, "wrong address"},
      {ExchangeVerdict::Exception, "exception"},  {ExchangeVerdict::UnexpectedEcho, "echo"},
      {ExchangeVerdict::Garbage, "garbage"},
  };
  auto paragraph = [](const std::string& title, const LinkFigures& figures, std::vector<std::string>& lines) {
    // Sent-only exchanges are reported on their own. The percentage appears only when some
    // exchanges are not merely sent.
    const std::uint64_t sent = figures.byVerdict[static_cast<std::size_t>(ExchangeVerdict::Sent)];
    std::string head = Sprintf("%s: %llu exchanges, %llu good", title.c_str(),
                               static_cast<unsigned long long>(figures.exchanges),
                               static_cast<unsigned long long>(figures.good));
    if (figures.exchanges > sent) head += " (" + PercentText(figures.goodShare()) + ")";
    if (sent > 0) head += Sprintf(", %llu sent without answer", static_cast<unsigned long long>(sent));
    lines.push_back(head);
    std::string failures;
    // kFailures fixes the order of the list. Zero counts are skipped, and when every count is zero
    // the line reads "none".
    for (const auto& [verdict, name] : kFailures) {
      const std::uint64_t count = figures.byVerdict[static_cast<std::size_t>(verdict)];
      if (count == 0) continue;
      failures += (failures.empty() ? "" : ", ") + Sprintf("%s %llu", name, static_cast<unsigned long long>(count));
    }
    lines.push_back("  failures: " + (failures.empty() ? std::string("none") : failures));
    // The response line appears only when the figures carry response times.
    if (figures.times) {
      lines.push_back("  response: min " + ResponseTimeText(figures.times->min) + ", median " +
                      ResponseTimeText(figures.times->median) + ", p95 " + ResponseTimeText(figures.times->p95) +
                      ", max " + ResponseTimeText(figures.times->max));
    }
  };
  std::vector<std::string> lines;
  paragraph("total", total, lines);
  // The map yields commands in rising code.
  for (const auto& [code, figures] : byCommand) paragraph(CommandText(code), figures, lines);
  // The dropped count appears only when some exchanges went uncounted.
  if (dropped > 0) {
    lines.push_back(Sprintf("%llu exchanges were not counted: the monitor fell behind",
                            static_cast<unsigned long long>(dropped)));
  }
  return lines;
}

}  // namespace kvn
