/*
 * Tests the Telnet layer used for an RFC 2217 com-port link. Outgoing data has each 0xFF byte
 * doubled. TelnetReceiver strips commands and subnegotiations out of incoming segments, and its
 * state carries across splits. It keeps com-port replies by code, records the server's answer to
 * the com-port option, and queues refusals of unasked options. The tests also check the request
 * bytes that open the link and set the line, and the judgement of whether the line came back as
 * asked.
 */
#include "link/telnet_com_port.h"

#include <gtest/gtest.h>

#include <string>

namespace kvn {
namespace {

using namespace telnet;
using Bytes = TelnetBytes;

// Only 0xFF is the command byte, so 0xFE passes through unchanged.
TEST(EscapeIac, DoublesEach0xFfAndNothingElse) {
  const struct {
    Bytes data;
    Bytes wire;
  } cases[] = {
      {{}, {}},
      {{0x70, 0x03, 0x00}, {0x70, 0x03, 0x00}},
      {{0xFF}, {0xFF, 0xFF}},
      {{0x70, 0xFF, 0xFF, 0x01}, {0x70, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {{0xFE, 0xFF}, {0xFE, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeIac(c.data.data(), c.data.size()), c.wire);
}

// Each case: the segments as they arrive, and the data the link must see.
TEST(TelnetReceiver, TakesTheDataOutOfTheStreamWhereverCommandsAndSplitsFall) {
  // decode moves the data bytes to the front of the segment in place and returns how many there
  // are. The receiver keeps its parse state between calls, so an IAC, a verb or a subnegotiation
  // may be split anywhere.
  const struct {
    const char* what;
    std::vector<Bytes> segments;
    Bytes data;
  } cases[] = {
      {"plain data", {{1, 2, 3}}, {1, 2, 3}},
      {"a doubled IAC", {{1, 0xFF, 0xFF, 2}}, {1, 0xFF, 2}},
      {"a doubled IAC split between segments", {{1, 0xFF}, {0xFF, 2}}, {1, 0xFF, 2}},
      {"IAC alone at the end of a segment, then data", {{0xFF}, {0xFF}, {0xFF, 0xFF}}, {0xFF, 0xFF}},
      {"an option answer between data bytes", {{1, 0xFF, kWill, kBinary, 2}}, {1, 2}},
      {"an option answer split after its verb", {{1, 0xFF, kDo}, {kSuppressGoAhead, 2}}, {1, 2}},
      {"a line state notification in the middle of an answer",
       {{0x70, 0x03, 0xFF, kSb, kComPortOption, 106, 0x60, 0xFF, kSe, 0x74}},
       {0x70, 0x03, 0x74}},
      {"a baud rate reply split everywhere, its value holding a doubled 0xFF",
       {{9, 0xFF}, {kSb, kComPortOption}, {101, 0, 0, 0xFF}, {0xFF, 0}, {0xFF}, {kSe}, {0xFF, 0xFF, 8}},
       {9, 0xFF, 8}},
      {"a NOP", {{1, 0xFF, 241, 2}}, {1, 2}},
      {"a notification of another option", {{0xFF, kSb, 24, 1, 0xFF, kSe, 5}}, {5}},
  };
  for (const auto& c : cases) {
    TelnetReceiver receiver;
    Bytes data;
    // Each segment is copied because decode rewrites it.
    for (Bytes segment : c.segments) {
      const std::size_t count = receiver.decode(segment.data(), segment.size());
      data.insert(data.end(), segment.begin(), segment.begin() + static_cast<long>(count));
    }
    EXPECT_EQ(data, c.data) << c.what;
  }
}

// The wire holds only subnegotiations, so no data comes out. Each reply is stored under the code
// of its request, and the server's reply code is the request code plus 100: baud rate 1 comes back
// as 101 and parity 3 as 103. A doubled 0xFF inside a value is stored as a single 0xFF.
// forgetReplies drops every stored reply.
TEST(TelnetReceiver, KeepsTheComPortRepliesWithTheirValuesUndoubled) {
  TelnetReceiver receiver;
  Bytes wire = {0xFF, kSb, kComPortOption, 101, 0, 0, 0x4B, 0x00, 0xFF, kSe,
                0xFF, kSb, kComPortOption, 112, 1, 0xFF, kSe,
                0xFF, kSb, kComPortOption, 103, 0xFF, 0xFF, 0xFF, kSe};
  EXPECT_EQ(receiver.decode(wire.data(), wire.size()), 0u);
  EXPECT_EQ(receiver.reply(kSetBaudRate), (Bytes{0, 0, 0x4B, 0x00}));
  EXPECT_EQ(receiver.reply(kPurgeData), (Bytes{1}));
  EXPECT_EQ(receiver.reply(kSetParity), (Bytes{0xFF}));
  EXPECT_FALSE(receiver.reply(kSetStopSize));
  receiver.forgetReplies();
  EXPECT_FALSE(receiver.reply(kSetBaudRate));
}

// A DO or DONT for the com-port option sets the answer. Answers to what the client itself asked
// need nothing back. Unasked offers and requests are refused once each, even when repeated.
// takeOwedAnswers empties the queue, so a second call returns nothing.
TEST(TelnetReceiver, TakesTheServersAnswerToTheComPortOptionAndRefusesOptionsItDoesNotUse) {
  const struct {
    Bytes wire;
    TelnetReceiver::Answer comPort;
    Bytes owed;
  } cases[] = {
      {{}, TelnetReceiver::Answer::None, {}},
      {{0xFF, kDo, kComPortOption}, TelnetReceiver::Answer::Agreed, {}},
      {{0xFF, kDont, kComPortOption}, TelnetReceiver::Answer::Refused, {}},
      // Answers to what the client asked need no answer back.
      {{0xFF, kWill, kBinary, 0xFF, kDo, kBinary, 0xFF, kWill, kSuppressGoAhead, 0xFF, kWont, 1},
       TelnetReceiver::Answer::None,
       {}},
      // The server offers echo and asks for the terminal type: no to both, once each.
      {{0xFF, kWill, 1, 0xFF, kDo, 24, 0xFF, kWill, 1, 0xFF, kDo, kComPortOption},
       TelnetReceiver::Answer::Agreed,
       {0xFF, kDont, 1, 0xFF, kWont, 24}},
  };
  for (const auto& c : cases) {
    TelnetReceiver receiver;
    Bytes wire = c.wire;
    EXPECT_EQ(receiver.decode(wire.data(), wire.size()), 0u);
    EXPECT_EQ(receiver.comPortAnswer(), c.comPort);
    EXPECT_EQ(receiver.takeOwedAnswers(), c.owed);
    EXPECT_TRUE(receiver.takeOwedAnswers().empty());
  }
}

TEST(TelnetRequests, AreLaidOutAsOnTheWire) {
  // The opening requests are WILL for the com-port option, WILL and DO for options 0 and 3, each
  // sent as IAC, verb, option.
  EXPECT_EQ(OpeningRequests(), (Bytes{0xFF, kWill, 44, 0xFF, kWill, 0, 0xFF, kDo, 0, 0xFF, kWill, 3, 0xFF, kDo, 3}));
  EXPECT_EQ(PurgeReceivedRequest(), (Bytes{0xFF, kSb, 44, 12, 1, 0xFF, kSe}));
  // A 0xFF value inside a subnegotiation is doubled like data.
  EXPECT_EQ(ComPortRequest(kSetParity, {0xFF}), (Bytes{0xFF, kSb, 44, 3, 0xFF, 0xFF, 0xFF, kSe}));
  // The baud rate goes out as 4 bytes, high byte first: 19200 is 0x00004B00. It is followed by
  // data size 8, parity 1, stop size 1 and control 1, each in its own subnegotiation.
  EXPECT_EQ(LineSettingRequests(19200), (Bytes{0xFF, kSb, 44, 1, 0x00, 0x00, 0x4B, 0x00, 0xFF, kSe,  //
                                               0xFF, kSb, 44, 2, 8, 0xFF, kSe,                       //
                                               0xFF, kSb, 44, 3, 1, 0xFF, kSe,                       //
                                               0xFF, kSb, 44, 4, 1, 0xFF, kSe,                       //
                                               0xFF, kSb, 44, 5, 1, 0xFF, kSe}));
  // Bytes 4..7 hold the baud value, so 9600 = 0x2580 puts 0x00 at 4, 0x25 at 6 and 0x80 at 7.
  EXPECT_EQ(LineSettingRequests(9600)[4], 0x00);
  EXPECT_EQ(LineSettingRequests(9600)[6], 0x25);
  EXPECT_EQ(LineSettingRequests(9600)[7], 0x80);
}

// The result is Set only when the baud reply and all three frame replies have come back with the
// values asked. It is Different as soon as any reply that has arrived differs, even while others
// are missing. Otherwise it stays Waiting.
TEST(LineSettingsAnswerOf, IsSetOnlyWhenEverySettingCameBackAsAsked) {
  const Bytes baud19200 = {0xFF, kSb, 44, 101, 0, 0, 0x4B, 0x00, 0xFF, kSe};
  const Bytes baud9600 = {0xFF, kSb, 44, 101, 0, 0, 0x25, 0x80, 0xFF, kSe};
  const Bytes frame8N1 = {0xFF, kSb, 44, 102, 8, 0xFF, kSe, 0xFF, kSb, 44, 103, 1, 0xFF, kSe,
                          0xFF, kSb, 44, 104, 1, 0xFF, kSe};
  const Bytes sevenBits = {0xFF, kSb, 44, 102, 7, 0xFF, kSe};
  const auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* what;
    Bytes wire;
    LineSettingsAnswer answer;
  } cases[] = {
      {"nothing yet", {}, LineSettingsAnswer::Waiting},
      {"the frame without the baud rate", frame8N1, LineSettingsAnswer::Waiting},
      {"the baud rate without the frame", baud19200, LineSettingsAnswer::Waiting},
      {"all as asked", join(baud19200, frame8N1), LineSettingsAnswer::Set},
      {"another baud rate", join(baud9600, frame8N1), LineSettingsAnswer::Different},
      {"another data size, the rest missing", sevenBits, LineSettingsAnswer::Different},
  };
  for (const auto& c : cases) {
    TelnetReceiver receiver;
    Bytes wire = c.wire;
    // The decode count is not checked, because these wires carry no data.
    receiver.decode(wire.data(), wire.size());
    EXPECT_EQ(LineSettingsAnswerOf(receiver, 19200), c.answer) << c.what;
  }
}

}  // namespace
}  // namespace kvn
