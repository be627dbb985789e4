/*
 * Builds the byte sequences the client sends to a COM port control server and decodes what the
 * server sends back. The request builders wrap each command in IAC SB 44 … IAC SE through
 * ComPortRequest. TelnetReceiver::decode runs a byte-by-byte state machine whose state persists
 * between calls. It compacts data bytes in place, records the COM port answer and replies, and
 * queues refusals that takeOwedAnswers hands out. LineSettingsAnswerOf compares the stored replies
 * with the values LineSettingRequests sent, so forgetReplies must come before new settings are
 * sent.
 */
#include "link/telnet_com_port.h"

#include <utility>

namespace kvn {
namespace {

using namespace telnet;

// Most significant byte first: 19200 is 0x4B00 and goes out as {0x00, 0x00, 0x4B, 0x00}.
TelnetBytes BaudValue(int baud) {
  const auto b = static_cast<std::uint32_t>(baud);
  return {static_cast<std::uint8_t>(b >> 24), static_cast<std::uint8_t>(b >> 16), static_cast<std::uint8_t>(b >> 8),
          static_cast<std::uint8_t>(b)};
}

void Append(TelnetBytes& to, const TelnetBytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

bool UsedOption(std::uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

}  // namespace

TelnetBytes EscapeIac(const std::uint8_t* data, std::size_t n) {
  TelnetBytes wire;
  wire.reserve(n + 4);
  for (std::size_t i = 0; i < n; ++i) {
    wire.push_back(data[i]);
    // Example: {0x01, 0xFF} becomes {0x01, 0xFF, 0xFF}.
    if (data[i] == kIac) wire.push_back(kIac);
  }
  return wire;
}

TelnetBytes OpeningRequests() {
  return {kIac, kWill, kComPortOption,                          //
          kIac, kWill, kBinary,          kIac, kDo, kBinary,    //
          kIac, kWill, kSuppressGoAhead, kIac, kDo, kSuppressGoAhead};
}

TelnetBytes ComPortRequest(std::uint8_t command, const TelnetBytes& value) {
  TelnetBytes wire = {kIac, kSb, kComPortOption, command};
  // Only the value is escaped; every command byte used here is below 0xFF.
  Append(wire, EscapeIac(value.data(), value.size()));
  Append(wire, {kIac, kSe});
  return wire;
}

TelnetBytes LineSettingRequests(int baud) {
  TelnetBytes wire = ComPortRequest(kSetBaudRate, BaudValue(baud));
  Append(wire, ComPortRequest(kSetDataSize, {kEightDataBits}));
  Append(wire, ComPortRequest(kSetParity, {kNoParity}));
  Append(wire, ComPortRequest(kSetStopSize, {kOneStopBit}));
  Append(wire, ComPortRequest(kSetControl, {kNoFlowControl}));
  return wire;
}

TelnetBytes PurgeReceivedRequest() { return ComPortRequest(kPurgeData, {kPurgeReceived}); }

// The write index data never passes the read index i, so compacting in place cannot overwrite
// unread bytes; a command cut at the end leaves state_ set for the next call.
std::size_t TelnetReceiver::decode(std::uint8_t* bytes, std::size_t n) {
  std::size_t data = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t byte = bytes[i];
    switch (state_) {
      case State::Data:
        if (byte == kIac) {
          state_ = State::Command;
        } else {
          bytes[data++] = byte;
        }
        break;
      case State::Command:
        if (byte == kIac) {
          bytes[data++] = kIac;
          state_ = State::Data;
        } else if (byte >= kWill) {
          verb_ = byte;
          state_ = State::Option;
        } else if (byte == kSb) {
          subnegotiation_.clear();
          state_ = State::Subnegotiation;
        } else {
          state_ = State::Data;  // NOP, go-ahead and the like carry nothing for the link
        }
        break;
      case State::Option:
        optionAnswer(verb_, byte);
        state_ = State::Data;
        break;
      case State::Subnegotiation:
        if (byte == kIac) {
          state_ = State::SubnegotiationCommand;
        } else {
          subnegotiation_.push_back(byte);
        }
        break;
      case State::SubnegotiationCommand:
        if (byte == kSe) {
          subnegotiationEnd();
          state_ = State::Data;
        } else {
          subnegotiation_.push_back(byte);  // IAC IAC: a 0xFF of the value
          state_ = State::Subnegotiation;
        }
        break;
    }
  }
  return data;
}

void TelnetReceiver::optionAnswer(std::uint8_t verb, std::uint8_t option) {
  // DO 44 or DONT 44 is the server's answer to WILL COM-PORT-OPTION.
  if (option == kComPortOption && (verb == kDo || verb == kDont)) {
    comPort_ = verb == kDo ? Answer::Agreed : Answer::Refused;
    return;
  }
  // Wanted options need no reply, and a WONT or DONT must never be answered, or both sides could
  // loop.
  if (UsedOption(option) || verb == kWont || verb == kDont) return;
  // An option this client does not use: say no to it, once.
  const std::uint8_t refusal = verb == kWill ? kDont : kWont;
  // Example: WILL 24 gives key 251 << 8 | 24 = 64280; a repeat fails to insert, so nothing more is
  // owed.
  if (refused_.insert(verb << 8 | option).second) owed_.insert(owed_.end(), {kIac, refusal, option});
}

void TelnetReceiver::subnegotiationEnd() {
  // subnegotiation_ holds 44, the reply code, then the unescaped value; anything shorter or for
  // another option is dropped.
  if (subnegotiation_.size() < 2 || subnegotiation_[0] != kComPortOption) return;
  // Notifications (line and modem state) are replies too; the link asks for none and reads none.
  replies_[subnegotiation_[1]] = TelnetBytes(subnegotiation_.begin() + 2, subnegotiation_.end());
}

std::optional<TelnetBytes> TelnetReceiver::reply(std::uint8_t command) const {
  // Example: kSetBaudRate 1 reads slot 101; the cast wraps the sum into 0 to 255, within the 256
  // slots.
  return replies_[static_cast<std::uint8_t>(command + kServerReply)];
}

void TelnetReceiver::forgetReplies() {
  // Without this, a reply left from an earlier negotiation would count as the answer to the next
  // one.
  for (auto& reply : replies_) reply.reset();
}

// Leaves owed_ empty, so each refusal is handed out once.
TelnetBytes TelnetReceiver::takeOwedAnswers() { return std::exchange(owed_, {}); }

// Flow control is sent but not checked here.
LineSettingsAnswer LineSettingsAnswerOf(const TelnetReceiver& receiver, int baud) {
  const struct {
    std::uint8_t command;
    TelnetBytes value;
  } asked[] = {{kSetBaudRate, BaudValue(baud)},
               {kSetDataSize, {kEightDataBits}},
               {kSetParity, {kNoParity}},
               {kSetStopSize, {kOneStopBit}}};
  bool waiting = false;
  for (const auto& setting : asked) {
    const std::optional<TelnetBytes> replied = receiver.reply(setting.command);
    if (!replied) {
      waiting = true;
    } else if (*replied != setting.value) {
      // A mismatch ends the check at once, even while other replies are still missing.
      return LineSettingsAnswer::Different;
    }
  }
  return waiting ? LineSettingsAnswer::Waiting : LineSettingsAnswer::Set;
}

}  // namespace kvn
