/*
 * Maps each answer fault from frame judging to the verdict stored in an exchange record, one case
 * per fault.
 */
#include "link/exchange_record.h"

namespace kvn {

ExchangeVerdict VerdictFor(AnswerFault fault) {
  switch (fault) {
    case AnswerFault::None: return ExchangeVerdict::Good;
    case AnswerFault::NoAnswer: return ExchangeVerdict::NoAnswer;
    case AnswerFault::Short: return ExchangeVerdict::Short;
    case AnswerFault::BadCrc: return ExchangeVerdict::Crc;
    case AnswerFault::OtherAddress: return ExchangeVerdict::WrongAddress;
    case AnswerFault::Exception: return ExchangeVerdict::Exception;
    case AnswerFault::Garbage: return ExchangeVerdict::Garbage;
    case AnswerFault::Echo: return ExchangeVerdict::UnexpectedEcho;
  }
  // A value outside the named faults falls through the switch and counts as Garbage.
  return ExchangeVerdict::Garbage;
}

}  // namespace kvn
