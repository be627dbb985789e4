#include "kvnctl/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "app/hex_to_word.h"
#include "present/number_text.h"

namespace kvn::cli {
namespace {

// Command options, as bits of what a command accepts.
constexpr unsigned kJson = 1;
constexpr unsigned kWatch = 2;
constexpr unsigned kFrom = 4;
constexpr unsigned kForce = 8;

struct CommandEntry {
  std::string_view name;
  Command command;
  std::size_t arguments;
  unsigned accepts;
  double defaultTimeLimit;  // seconds; 0: none, the command always progresses to its end
};

constexpr CommandEntry kCommands[] = {
    {"status", Command::Status, 0, kJson | kWatch, 30},
    {"read", Command::Read, 1, kJson, 30},
    {"backup", Command::Backup, 1, 0, 30},
    {"restore", Command::Restore, 1, kForce, 30},
    {"flash", Command::Flash, 1, 0, 0},
    {"search", Command::Search, 0, kFrom, 0},
    {"reboot", Command::Reboot, 0, 0, 30},
    {"reset-alarms", Command::ResetAlarms, 0, 0, 30},
};

struct BlockEntry {
  std::string_view name;
  BlockChoice block;
};

constexpr BlockEntry kBlocks[] = {
    {"settings", BlockChoice::Settings},
    {"calibration", BlockChoice::Calibration},
    {"regulation", BlockChoice::Regulation},
    {"version", BlockChoice::Version},
};

const CommandEntry* FindCommand(std::string_view name) {
  const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [name](const CommandEntry& entry) { return entry.name == name; });
  return found != std::end(kCommands) ? found : nullptr;
}

const CommandEntry& EntryOf(Command command) {
  return *std::find_if(std::begin(kCommands), std::end(kCommands),
                       [command](const CommandEntry& entry) { return entry.command == command; });
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// One to four hexadecimal digits, with or without 0x; the low 8 bits are the address.
std::optional<std::uint8_t> ParseAddress(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), IsHexDigit))
    return std::nullopt;
  return static_cast<std::uint8_t>(HexToWord(text) & 0xFF);
}

// "COM" and a number from 1: the port of that number. Anything else is a device path.
std::optional<int> ComPortNumber(std::string_view text) {
  constexpr std::size_t kMaxDigits = 6;
  if (!text.starts_with("COM")) return std::nullopt;
  const std::string_view digits = text.substr(3);
  if (digits.empty() || digits.size() > kMaxDigits || digits.front() == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return static_cast<int>(ParseDecimalInteger(digits));
}

// A decimal number with "." whatever the locale, the whole argument.
std::optional<double> ParseSeconds(std::string_view text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0)
    return std::nullopt;
  return seconds;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

  ParsedOptions Parse() {
    for (index_ = 0; index_ < arguments_.size() && error_.empty(); ++index_) TakeArgument(arguments_[index_]);
    if (error_.empty() && !options_.help) CheckCommand();
    if (!error_.empty()) return {std::nullopt, error_};
    return {options_, {}};
  }

 private:
  void TakeArgument(std::string_view argument) {
    if (argument == "-h" || argument == "--help") {
      options_.help = true;
    } else if (argument.starts_with("--")) {
      TakeOption(argument.substr(2));
    } else {
      positional_.push_back(argument);
    }
  }

  void TakeOption(std::string_view option) {
    const std::size_t equals = option.find('=');
    const std::string_view name = option.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = option.substr(equals + 1);

    if (name == "json" || name == "watch" || name == "force") {
      if (value) return Fail("--" + std::string(name) + " takes no value");
      (name == "json" ? options_.json : name == "watch" ? options_.watch : options_.force) = true;
      given_ |= name == "json" ? kJson : name == "watch" ? kWatch : kForce;
      return;
    }
    if (name != "port" && name != "baud" && name != "address" && name != "timeout" && name != "from") {
      return Fail("unknown option --" + std::string(name));
    }
    if (!value) {
      if (index_ + 1 >= arguments_.size()) return Fail("--" + std::string(name) + " needs a value");
      value = arguments_[++index_];
    }
    TakeValue(name, *value);
  }

  void TakeValue(std::string_view name, std::string_view value) {
    if (name == "port") return TakePort(value);
    if (name == "baud") {
      if (value != "9600" && value != "19200") return Fail("--baud must be 9600 or 19200");
      options_.baudIndex = value == "9600" ? 0 : 1;
      return;
    }
    if (name == "timeout") {
      options_.timeoutSeconds = ParseSeconds(value);
      if (!options_.timeoutSeconds) Fail("--timeout needs a number of seconds, 0 or more");
      return;
    }
    const std::optional<std::uint8_t> address = ParseAddress(value);
    if (!address) return Fail("--" + std::string(name) + " needs a hexadecimal address such as 70 or 0x70");
    if (name == "address") {
      options_.address = *address;
    } else {
      options_.from = address;
      given_ |= kFrom;
    }
  }

  void TakePort(std::string_view value) {
    if (value.empty()) return Fail("--port needs COMn or a device path");
    options_.port = std::string(value);
    if (const std::optional<int> number = ComPortNumber(value)) {
      options_.portNumber = *number;
      options_.portDevice.clear();
    } else {
      options_.portNumber = 1;
      options_.portDevice = std::string(value);
    }
  }

  void CheckCommand() {
    if (positional_.empty()) return Fail("no command given");
    const CommandEntry* entry = FindCommand(positional_.front());
    if (entry == nullptr) return Fail("unknown command " + std::string(positional_.front()));
    options_.command = entry->command;
    const std::size_t arguments = positional_.size() - 1;
    if (arguments != entry->arguments) {
      return Fail(std::string(entry->name) +
                  (entry->arguments == 0 ? " takes no argument" : " takes one argument"));
    }
    if ((given_ & ~entry->accepts) != 0)
      return Fail(std::string(entry->name) + " does not take " + GivenNames());
    if (entry->command == Command::Read) TakeBlock(positional_[1]);
    if (arguments == 1 && entry->command != Command::Read) options_.file = std::string(positional_[1]);
  }

  void TakeBlock(std::string_view name) {
    const auto found = std::find_if(std::begin(kBlocks), std::end(kBlocks),
                                    [name](const BlockEntry& entry) { return entry.name == name; });
    if (found == std::end(kBlocks)) return Fail("read takes settings, calibration, regulation or version");
    options_.block = found->block;
  }

  std::string GivenNames() const {
    std::string names;
    for (const auto& [bit, name] : {std::pair{kJson, "--json"}, {kWatch, "--watch"}, {kFrom, "--from"}, {kForce, "--force"}}) {
      if (given_ & bit) names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return names;
  }

  void Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  const std::vector<std::string_view>& arguments_;
  std::size_t index_ = 0;
  Options options_;
  std::vector<std::string_view> positional_;
  unsigned given_ = 0;
  std::string error_;
};

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string_view>& arguments) {
  return Parser(arguments).Parse();
}

std::optional<std::chrono::steady_clock::duration> TimeLimit(const Options& options) {
  double seconds = EntryOf(options.command).defaultTimeLimit;
  if (options.watch) seconds = 0;  // a watch runs until Ctrl+C
  if (options.timeoutSeconds) seconds = *options.timeoutSeconds;
  if (seconds <= 0) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

const char* const kUsageText =
    "usage: kvnctl [--port COMn|DEVICE] [--baud 9600|19200] [--address HEX] [--timeout SECONDS] COMMAND\n"
    "  status [--json] [--watch]   one status read (or every poll), as the window shows it\n"
    "  read settings|calibration|regulation|version [--json]\n"
    "  backup FILE.sav             read the three parameter blocks into a parameter file\n"
    "  restore FILE.sav [--force]  write a parameter file's blocks, read them back and compare;\n"
    "                              --force writes a set that fails the plausibility check\n"
    "  flash FILE.hex              load firmware: write, read back, erase the checksum\n"
    "  search [--from HEX]         find the controller's bus address (no --from: the whole bus)\n"
    "  reboot | reset-alarms       the main menu's commands\n"
    "defaults: --port COM1 --baud 19200 --address 70; exit codes: 0 success, 1 wrong answer or\n"
    "verify failed, 2 usage or file error, 3 no answer or port unavailable, 130 interrupted\n";

}  // namespace kvn::cli
