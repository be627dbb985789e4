/*
 * Prepares the link state at startup and parses the command line. InitParameters sets built-in
 * values, then loads the parameter file, then lets the first two positional tokens override
 * address and port. ParseToolOptions sorts arguments into flags, positional tokens split at
 * spaces, and unknown options. CommandLineError judges those tokens strictly for a message, while
 * ApplyCommandLine only skips over-long ones. ReadStartDefaults reads the default file into a
 * local state, leaving the live one untouched.
 */
#include "app/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/hex_to_word.h"
#include "app/param_file.h"
#include "present/number_text.h"

namespace kvn {
namespace {

// The command line's address and port buffers hold 79 characters; a longer token is left unused.
constexpr std::size_t kMaxTokenLength = 79;

// Only the space separates; a tab or any other character belongs to its token.
void SplitAtSpaces(std::string_view text, std::vector<std::string>& tokens) {
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return;
    text.remove_prefix(start);
    // With no further space, find gives npos and the token runs to the end: "  a  b " gives "a"
    // and "b".
    const std::size_t end = std::min(text.find(' '), text.size());
    tokens.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// Runs before the file is loaded, so a missing or unreadable file leaves these values in place.
void SetInitialValues(LinkState& state) {
  state.deviceAddress = 0x70;
  state.portNumber = 1;
  state.baudIndex = 1;
  state.pollInterval = 25;
  state.ClearReadFlags();
  state.dOutMask = 0;
  state.dOutValues = 0;
  state.calibChannel = 0;
  state.paramFilePath = kDefaultParamFile;
}

// Optional leading white space and sign, then digits; none gives 0. The port opened is COM1..COM10.
int PortFromText(const std::string& text) {
  // "0" gives 1, "25" gives 10, "-3" gives 1.
  return static_cast<int>(std::clamp<std::int64_t>(ParseDecimalInteger(text), 1, 10));
}

void ApplyCommandLine(LinkState& state, const std::vector<std::string>& tokens) {
  if (!tokens.empty() && tokens[0].size() <= kMaxTokenLength) {
    // Only the low byte of HexToWord's result is kept.
    state.deviceAddress = static_cast<std::uint8_t>(HexToWord(tokens[0]) & 0xFF);
  }
  if (tokens.size() > 1 && tokens[1].size() <= kMaxTokenLength) {
    state.portNumber = PortFromText(tokens[1]);
  }
}

// The sheet has four tabs, numbered from 1.
bool IsTabNumber(const std::string& text) {
  return text.size() == 1 && text[0] >= '1' && text[0] <= '4';
}

// An empty text counts as no match.
bool AllOf(const std::string& text, bool (*digit)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), digit);
}
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Expects a hex digit: 'a' and 'A' both give 10.
unsigned DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>(std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
}

// The digits' value, or one past `limit` once it is exceeded.
unsigned DigitsValue(const std::string& digits, unsigned base, unsigned limit) {
  // "F8" with limit 0xF7: 15, then 15 * 16 + 8 = 248, above 247, so 248 comes back. Stopping at
  // the first excess keeps the value from overflowing, and leading zeros keep it at 0, so "00F7"
  // gives 247.
  unsigned value = 0;
  for (const char c : digits) {
    value = value * base + DigitValue(c);
    if (value > limit) return limit + 1;
  }
  return value;
}

}  // namespace

// Reports the first faulty token only; nullopt means address and port, where given, are usable.
std::optional<std::string> CommandLineError(const std::vector<std::string>& arguments) {
  if (!arguments.empty()) {
    const std::string& address = arguments[0];
    if (!AllOf(address, IsHexDigit) || address.size() > kMaxTokenLength) {
      return "ADDRESS " + address + ": give the bus address in hexadecimal digits without 0x, 1 to F7";
    }
    const unsigned value = DigitsValue(address, 16, kHighestControllerAddress);
    if (value == 0) return "ADDRESS " + address + " is the broadcast address, which no controller answers; give 1 to F7";
    if (value > kHighestControllerAddress) {
      return "ADDRESS " + address + " is above F7, the highest controller address; give 1 to F7";
    }
  }
  if (arguments.size() > 1) {
    const std::string& port = arguments[1];
    const bool digits = AllOf(port, IsDecimalDigit) && port.size() <= kMaxTokenLength;
    // A token with any non-digit, such as "COM3", yields 0 and fails the range test.
    const unsigned value = digits ? DigitsValue(port, 10, kHighestPortNumber) : 0;
    if (value < 1 || value > static_cast<unsigned>(kHighestPortNumber)) {
      return "PORT " + port + ": give the number n of COMn, 1 to 10";
    }
  }
  // Any third token is refused, whatever it holds.
  if (arguments.size() > 2) return "unexpected argument " + arguments[2] + " after ADDRESS and PORT";
  return std::nullopt;
}

StartDefaults ReadStartDefaults() {
  LinkState state;
  SetInitialValues(state);
  const bool fromFile = ReadParameterFile(std::string(kDefaultParamFile), state).fault == FileFault::None;
  // Without a readable file the built-in values come back: 0x70, port 1, baud index 1 mapped to
  // 19200.
  return {state.deviceAddress, state.portNumber, state.baudIndex == 0 ? 9600 : 19200, fromFile};
}

// An option lacking its value (--screenshot last, or --tab followed by other than 1..4) goes to
// `invalid`, and the next argument is handled on its own. A single argument "70 3" splits into two
// tokens.
ToolOptions ParseToolOptions(const std::vector<std::string>& args) {
  ToolOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      SplitAtSpaces(arg, options.arguments);
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--simulate") {
      options.simulate = true;
    } else if (arg == "--trends") {
      options.trends = true;
    } else if (arg == "--monitor") {
      options.monitor = true;
    } else if (arg == "--screenshot" && i + 1 < args.size()) {
      options.screenshot = args[++i];
    } else if (arg == "--tab" && i + 1 < args.size() && IsTabNumber(args[i + 1])) {
      options.tab = args[++i][0] - '0';
    } else {
      options.invalid.push_back(arg);
    }
  }
  return options;
}

void InitParameters(LinkState& state, MessageSink& messages, const std::vector<std::string>& args) {
  SetInitialValues(state);
  LoadParameters(state, messages);
  // The command line comes last and overrides the file's address and port; a failed load still
  // leaves startup going on with the built-in values.
  ApplyCommandLine(state, ParseToolOptions(args).arguments);
}

}  // namespace kvn
