// The telnet layer of a device server in COM port control mode (rfc2217://HOST:PORT): the client
// sets the line's baud rate and frame over the same connection that carries the data. Pure byte
// work, no sockets: the transport feeds what it receives through TelnetReceiver and sends what the
// functions here build.
//
// On the wire every 0xFF data byte is doubled (IAC IAC), and the server may slip option answers
// (IAC WILL/WONT/DO/DONT opt) and COM port replies and notifications (IAC SB 44 cmd value IAC SE)
// between any two data bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace kvn {

namespace telnet {
inline constexpr std::uint8_t kSe = 240;    // end of a subnegotiation
inline constexpr std::uint8_t kSb = 250;    // start of a subnegotiation
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;   // "interpret as command"

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPortOption = 44;

// COM port commands from the client; the server's reply to command c is c + kServerReply.
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kSetControl = 5;
inline constexpr std::uint8_t kPurgeData = 12;
inline constexpr std::uint8_t kServerReply = 100;

inline constexpr std::uint8_t kEightDataBits = 8;
inline constexpr std::uint8_t kNoParity = 1;
inline constexpr std::uint8_t kOneStopBit = 1;
inline constexpr std::uint8_t kNoFlowControl = 1;
inline constexpr std::uint8_t kPurgeReceived = 1;  // what the server's line has received and not yet sent on
}  // namespace telnet

using TelnetBytes = std::vector<std::uint8_t>;

// Data as it goes on the wire: each 0xFF doubled.
TelnetBytes EscapeIac(const std::uint8_t* data, std::size_t n);

// What the client says first: it will use the COM port option, and binary data and no go-aheads
// both ways.
TelnetBytes OpeningRequests();

// IAC SB 44 command value IAC SE, with any 0xFF in the value doubled.
TelnetBytes ComPortRequest(std::uint8_t command, const TelnetBytes& value);

// The line as the link runs it: baud (a 32-bit number, most significant byte first), 8 data
// bits, no parity, one stop bit, no flow control.
TelnetBytes LineSettingRequests(int baud);

// Asks the server to drop what its line has received that nobody has read.
TelnetBytes PurgeReceivedRequest();

// Takes the server's byte stream apart: data bytes, option answers and COM port replies, in any
// order and split anywhere between segments.
class TelnetReceiver {
 public:
  enum class Answer { None, Agreed, Refused };

  // Decodes the n bytes received in place: the data bytes among them move to the front, in order;
  // returns their count. A command cut off at the end waits for the next call.
  std::size_t decode(std::uint8_t* bytes, std::size_t n);

  // The server's answer to "WILL COM-PORT-OPTION".
  Answer comPortAnswer() const { return comPort_; }
  // The value of the server's last reply to a COM port command, once one has come.
  std::optional<TelnetBytes> reply(std::uint8_t command) const;
  void forgetReplies();
  // Refusals of options the server offered or asked for that this client does not use; the
  // transport sends them on.
  TelnetBytes takeOwedAnswers();

 private:
  enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand };
  void optionAnswer(std::uint8_t verb, std::uint8_t option);
  void subnegotiationEnd();

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  TelnetBytes subnegotiation_;
  Answer comPort_ = Answer::None;
  std::optional<TelnetBytes> replies_[256];
  TelnetBytes owed_;
  std::set<int> refused_;  // verb << 8 | option, so that each is refused once
};

// How the server took the line settings of LineSettingRequests(baud).
enum class LineSettingsAnswer {
  Waiting,    // a reply is still missing
  Set,        // baud rate, data bits, parity and stop bits all replied with the values asked for
  Different,  // the server replied with another value: it could not set the line
};
LineSettingsAnswer LineSettingsAnswerOf(const TelnetReceiver& receiver, int baud);

}  // namespace kvn
